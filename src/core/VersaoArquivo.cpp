// The file version of the program, in its bytes. Linux executables have no
// version resource, so every program linking kardo_common carries this marker
// (compiled into each of them) and THelperSystem::doGetBuildInfo reads it.
#define KARDO_TEXTO_(x) #x
#define KARDO_TEXTO(x) KARDO_TEXTO_(x)

namespace {

[[gnu::used, gnu::retain]] constexpr char kMarcadorVersaoArquivo[] =
    "KARDO-VERSAO-ARQUIVO:" KARDO_TEXTO(KARDO_VERSAO_MAJOR) "." KARDO_TEXTO(
        KARDO_VERSAO_MINOR) "." KARDO_TEXTO(KARDO_VERSAO_PATCH) "." KARDO_TEXTO(KARDO_VERSAO_TWEAK);

} // namespace
