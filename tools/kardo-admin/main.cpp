// kardo-admin: preparation of a new installation and of its workstations.
//
//   kardo-admin criar-ini [--pasta PASTA]   String_Conexao.ini for the embedded
//                                           Firebird database (default: the
//                                           folder of this executable)
//   kardo-admin criar-banco [--ini ARQUIVO] the database that file describes,
//                                           with every table and initial rows,
//                                           and the installation key
//   kardo-admin chave-instalacao criar|exportar ARQ|importar ARQ
//                                           the installation key of the
//                                           workstation (Implantacao.ini beside
//                                           this executable) and its transport
//   kardo-admin senha-banco [--ini ARQUIVO] the connection password, protected
//                                           for this computer
//   kardo-admin importar-xml --emissor ID (--clientes|--produtos|--tudo)
//               ARQ.xml|PASTA... [--ini ARQUIVO]
//                                           customers and products of NF-e XML
//                                           files recorded for one issuer
//   kardo-admin ibpt carregar ARQ.csv [--ini ARQUIVO]
//                                           replaces the IBPT table by a table file
//   kardo-admin ibpt consultar NCM [--ex EX] [--ini ARQUIVO]
//                                           the rates of one NCM in the IBPT table
//   kardo-admin item calcular --emissor ID --produto ID --cliente ID
//               --quantidade Q --valor V [--desconto D] [--frete F] [--cfop C]
//               [--ini ARQUIVO]       one item's bases and taxes with how each
//                                           was reached
//
// Passwords are read from the terminal without echo, from the first line of
// the file of --senha-arquivo, or, for scripts, from the first line of the
// standard input when it is not a terminal. They are never shown.
//
// Exit status: 0 done, 1 refused or failed (nothing or nothing more changed;
// importar-xml: some file was not read or not recorded), 2 wrong arguments.

#include "CalcularItem.h"
#include "ImportarXml.h"
#include "core/ChaveInstalacao.h"
#include "core/ContextoAplicacao.h"
#include "core/Erro.h"
#include "core/Implantacao.h"
#include "data/IbptMemoria.h"
#include "data/ServiceConfiguracao.h"
#include "data/SessaoBanco.h"
#include "registers/ServiceIbpt.h"
#include "registers/TabelaIbpt.h"
#include "schema/ServiceCriacaoBanco.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QLocale>
#include <QSet>
#include <QStringList>
#include <QTextStream>

#include <iostream>
#include <optional>
#include <string>

#ifdef Q_OS_UNIX
#include <termios.h>
#include <unistd.h>
#endif

namespace {

// Exit codes returned by main; an exception caught in main also yields kRecusa.
constexpr int kSucesso = 0;
constexpr int kRecusa = 1;
constexpr int kArgumentosInvalidos = 2;

// Printed after the reason of every argument error, and alone for --ajuda, -h or --help.
const char* const kUso =
    "uso: kardo-admin criar-ini [--pasta PASTA]\n"
    "     kardo-admin criar-banco [--ini ARQUIVO]\n"
    "     kardo-admin chave-instalacao criar\n"
    "     kardo-admin chave-instalacao exportar ARQUIVO [--senha-arquivo ARQ]\n"
    "     kardo-admin chave-instalacao importar ARQUIVO [--senha-arquivo ARQ] [--substituir]\n"
    "     kardo-admin senha-banco [--ini ARQUIVO] [--senha-arquivo ARQ]\n"
    "     kardo-admin importar-xml --emissor ID (--clientes|--produtos|--tudo) ARQ.xml|PASTA... [--ini "
    "ARQUIVO]\n"
    "     kardo-admin ibpt carregar ARQ.csv [--ini ARQUIVO]\n"
    "     kardo-admin ibpt consultar NCM [--ex EX] [--ini ARQUIVO]\n"
    "     kardo-admin item calcular --emissor ID --produto ID --cliente ID --quantidade Q --valor V\n"
    "                 [--desconto D] [--frete F] [--cfop C] [--ini ARQUIVO]\n"
    "\n"
    "  criar-ini         grava String_Conexao.ini em PASTA (padrão: a pasta do kardo-admin)\n"
    "                    para o banco Firebird embarcado PASTA/dados/KARDO.FDB\n"
    "  criar-banco       cria o banco de dados descrito em ARQUIVO (padrão: String_Conexao.ini\n"
    "                    da pasta atual), com todas as tabelas e os dados iniciais, e a chave de\n"
    "                    instalação desta estação, quando ela ainda não a tem\n"
    "  chave-instalacao  a chave que protege as senhas gravadas no banco de dados, a mesma em\n"
    "                    todas as estações da instalação (Implantacao.ini ao lado do kardo-admin):\n"
    "                    criar    cria a chave numa instalação que ainda não a tem (uma única vez)\n"
    "                    exportar grava a chave em ARQUIVO, protegida por uma senha\n"
    "                    importar lê a chave de ARQUIVO para esta estação (--substituir troca\n"
    "                             uma chave diferente que a estação já tenha)\n"
    "  senha-banco       grava a senha do banco de dados em ARQUIVO (padrão: String_Conexao.ini\n"
    "                    da pasta atual), protegida para este computador, e testa a conexão\n"
    "  importar-xml      cadastra para o emissor ID os clientes (destinatários) e/ou os produtos\n"
    "                    (itens) das NF-e dos arquivos XML, e dos arquivos *.xml das PASTAS; os já\n"
    "                    cadastrados são contados como duplicados e não são alterados. Mostra os\n"
    "                    contadores e uma linha por arquivo não lido; sai com 1 se algum arquivo\n"
    "                    não foi lido ou gravado\n"
    "  ibpt              a tabela IBPT (carga tributária aproximada):\n"
    "                    carregar  troca a tabela inteira pelas linhas do arquivo ARQ.csv (layout\n"
    "                              publicado do IBPT); um arquivo inválido ou uma falha deixa a\n"
    "                              tabela anterior como estava\n"
    "                    consultar mostra as quatro alíquotas e a versão do NCM (--ex: a exceção\n"
    "                              da TIPI)\n"
    "  item calcular     calcula um item do PRODUTO para o CLIENTE do EMISSOR como a tela do item\n"
    "                    (quantidade Q, valor unitário V): uma linha por base e valor, com a regra,\n"
    "                    a conta e o arredondamento, e os avisos; sai com 1 se o item não passa\n"
    "                    nas conferências da gravação\n"
    "\n"
    "  As senhas são lidas do terminal, sem eco; com --senha-arquivo, da primeira linha de ARQ;\n"
    "  sem terminal, da primeira linha da entrada padrão.\n";

// Each stream is a function-local static built on first use and buffered. Callers flush saida
// before writing to erro so results come first on a shared terminal.
QTextStream& saida() {
    static QTextStream s(stdout);
    return s;
}

QTextStream& erro() {
    static QTextStream s(stderr);
    return s;
}

// Writes the reason and the whole usage text to stderr, then returns 2; callers return its result
// at once.
int argumentosInvalidos(const QString& aMotivo) {
    erro() << "Erro: " << aMotivo << "\n\n" << kUso;
    erro().flush();
    return kArgumentosInvalidos;
}

// Milliseconds shown as seconds with one decimal in Brazilian format, for example 1534 gives "1,5
// s".
QString segundos(qint64 aMs) {
    return QLocale(QLocale::Portuguese, QLocale::Brazil).toString(double(aMs) / 1000.0, 'f', 1) +
           QStringLiteral(" s");
}

// The words of a command line after the command's own aInicio words: its
// positional arguments (exactly aPosicionais), its options with a value
// (aComValor, each at most once) and its flags (aBandeiras); aFalta is the
// reason given when a positional argument is missing.
struct TArgumentos {
    // Filled in command-line order, never more than the count the command asks for.
    QStringList Posicionais;
    // Keyed by the option as typed, such as "--ini".
    QHash<QString, QString> Opcoes;
    QSet<QString> Bandeiras;

    // An absent option reads as empty, which the commands treat as "use the default".
    QString Opcao(const QString& aNome) const { return Opcoes.value(aNome); }
};

// Each word is tried in order: as an option with a value, then as a flag, then as a positional
// while there is room and it does not start with "--"; anything else is unknown. The first problem
// sets aMotivo and returns false, possibly with aLidos partly filled. Example with aInicio 3: in
// "ibpt consultar 1234 --ex 01", "1234" is the positional and "--ex" takes "01". An extra "5678"
// would be refused as unknown.
bool lerArgumentos(const QStringList& aArgs, qsizetype aInicio, const QStringList& aComValor,
                   const QStringList& aBandeiras, qsizetype aPosicionais, TArgumentos& aLidos,
                   QString& aMotivo, const QString& aFalta = QStringLiteral("informe o arquivo.")) {
    for (qsizetype i = aInicio; i < aArgs.size(); ++i) {
        const QString& arg = aArgs.at(i);
        if (aComValor.contains(arg)) {
            // An empty next word counts as missing, so "--ini ''" is refused instead of meaning
            // the default. A next word that starts with "--" is still taken as the value.
            if (i + 1 >= aArgs.size() || aArgs.at(i + 1).isEmpty()) {
                aMotivo = QStringLiteral("a opção %1 precisa de um valor.").arg(arg);
                return false;
            }
            if (aLidos.Opcoes.contains(arg)) {
                aMotivo = QStringLiteral("a opção %1 foi informada mais de uma vez.").arg(arg);
                return false;
            }
            // The pre-increment consumes the value, so it is not read again as a positional.
            aLidos.Opcoes.insert(arg, aArgs.at(++i));
        } else if (aBandeiras.contains(arg)) {
            aLidos.Bandeiras.insert(arg);
        } else if (!arg.startsWith(QLatin1String("--")) && aLidos.Posicionais.size() < aPosicionais) {
            aLidos.Posicionais.append(arg);
        } else {
            aMotivo = QStringLiteral("argumento desconhecido \"%1\".").arg(arg);
            return false;
        }
    }
    // Only a shortfall is left to report here, since extra positionals were already refused in the
    // loop.
    if (aLidos.Posicionais.size() < aPosicionais) {
        aMotivo = aFalta;
        return false;
    }
    return true;
}

// --- passwords ------------------------------------------------------------------

QString semFimDeLinha(std::string aLinha) {
    // Strips CR and LF in any mix at the end only, so a file saved with CRLF gives the same
    // password; spaces are kept.
    while (!aLinha.empty() && (aLinha.back() == '\n' || aLinha.back() == '\r')) {
        aLinha.pop_back();
    }
    return QString::fromStdString(aLinha);
}

// Outside Unix this is always false, so passwords are read as one plain line from standard input
// with no prompt or echo control.
bool IsTerminal() {
#ifdef Q_OS_UNIX
    return isatty(STDIN_FILENO) != 0;
#else
    return false;
#endif
}

// One line typed on the terminal, not shown while typed.
QString lerDoTerminal(const QString& aPergunta) {
    std::string linha;
#ifdef Q_OS_UNIX
    // Echo goes off before the question shows: nothing typed after it is ever on the screen.
    termios antes{};
    // When stdin's attributes cannot be read, echo is left alone and the line is still read.
    const bool ajustou = tcgetattr(STDIN_FILENO, &antes) == 0;
    if (ajustou) {
        termios semEco = antes;
        semEco.c_lflag &= ~static_cast<tcflag_t>(ECHO);
        semEco.c_lflag |= ECHONL; // the Enter still moves to the next line
        // TCSAFLUSH also discards input typed but not yet read, so nothing typed ahead of the
        // prompt becomes part of the password.
        tcsetattr(STDIN_FILENO, TCSAFLUSH, &semEco);
    }
    // The prompt goes to stderr so stdout holds only results.
    erro() << aPergunta;
    erro().flush();
    std::getline(std::cin, linha);
    if (ajustou) {
        // The saved settings are restored after the line is read, so the terminal echoes again for
        // what follows.
        tcsetattr(STDIN_FILENO, TCSAFLUSH, &antes);
    }
#else
    erro() << aPergunta;
    erro().flush();
    std::getline(std::cin, linha);
#endif
    return semFimDeLinha(linha);
}

// The password of a command: --senha-arquivo, else the terminal (typed twice
// when aConfirmar), else the standard input. Empty is refused.
QString lerSenha(const TArgumentos& aArgs, const QString& aPergunta, bool aConfirmar) {
    QString senha;
    const QString arquivo = aArgs.Opcao(QStringLiteral("--senha-arquivo"));
    // --senha-arquivo takes precedence even when a terminal is present.
    if (!arquivo.isEmpty()) {
        QFile f(arquivo);
        if (!f.open(QIODevice::ReadOnly)) {
            throw EKardoException(QStringLiteral("Não foi possível ler o arquivo da senha \"%1\": %2")
                                      .arg(arquivo, f.errorString()));
        }
        // Only the first line of the file counts; an empty file gives an empty password, which is
        // refused below.
        senha = semFimDeLinha(f.readLine().toStdString());
    } else if (IsTerminal()) {
        senha = lerDoTerminal(aPergunta + QStringLiteral(": "));
        // The repeat prompt appears only after a nonempty first entry; an empty first entry falls
        // through to the refusal below after a single prompt.
        if (aConfirmar && !senha.isEmpty() && lerDoTerminal(QStringLiteral("Repita a senha: ")) != senha) {
            throw EKardoException(QStringLiteral("As senhas digitadas não conferem; nada foi gravado."));
        }
    } else {
        // Without a terminal one line is read with no prompt, so a script can pipe the password
        // in.
        std::string linha;
        std::getline(std::cin, linha);
        senha = semFimDeLinha(linha);
    }
    // This refusal applies to every source: file, terminal or piped input.
    if (senha.isEmpty()) {
        throw EKardoException(QStringLiteral("Senha não informada; nada foi gravado."));
    }
    return senha;
}

// --- commands -------------------------------------------------------------------

QString arquivoImplantacao() {
    // Absolute, so the messages show exactly which Implantacao.ini was used.
    return QFileInfo(TImplantacao::Arquivo()).absoluteFilePath();
}

// The installation key of this workstation; a clear refusal when it has none.
TChaveInstalacaoPtr chaveDestaEstacao() {
    // A null result from doLer means the workstation has no key, and becomes a refusal with the
    // class's own message.
    TChaveInstalacaoPtr chave = TChaveInstalacao::doLer(arquivoImplantacao());
    if (!chave) {
        throw EKardoException(TChaveInstalacao::MensagemAusente());
    }
    return chave;
}

int criarBanco(const TArgumentos& aArgs) {
    // A key entry this computer cannot open stops everything before the database is made.
    const QString implantacao = arquivoImplantacao();
    const TChaveInstalacaoPtr existente = TChaveInstalacao::doLer(implantacao);

    // An empty --ini is passed through as empty, which the usage text describes as
    // String_Conexao.ini of the working folder.
    const TResultadoCriacaoBanco r = TServiceCriacaoBanco::doCriarBanco(aArgs.Opcao(QStringLiteral("--ini")));
    saida() << QStringLiteral("Banco de dados criado: %1 — %2 tabelas e %3 registros iniciais "
                              "(tabelas em %4, dados iniciais em %5).\n")
                   .arg(r.Banco)
                   .arg(r.Tabelas)
                   .arg(r.LinhasIniciais)
                   .arg(segundos(r.MsEsquema), segundos(r.MsDadosIniciais));
    // An existing key is kept and reported by its Impressao; no new key is generated.
    if (existente) {
        saida() << QStringLiteral("Chave de instalação desta estação mantida (impressão %1).\n")
                       .arg(existente->Impressao());
        return kSucesso;
    }
    // The database exists by this point, so a key that fails to generate or save is reported with
    // that fact and with the command that creates it; main turns this into exit 1.
    try {
        const TChaveInstalacaoPtr nova = TChaveInstalacao::doGerar();
        nova->doGravar(implantacao);
        saida() << QStringLiteral(
                       "Chave de instalação criada em %1 (impressão %2). Leve-a às demais estações "
                       "com \"kardo-admin chave-instalacao exportar ARQUIVO\".\n")
                       .arg(implantacao, nova->Impressao());
    } catch (const std::exception& e) {
        throw EKardoException(QStringLiteral("O banco de dados foi criado, mas a chave de instalação não foi "
                                             "gravada: %1 Crie-a com \"kardo-admin chave-instalacao criar\".")
                                  .arg(doMensagemDe(e)));
    }
    return kSucesso;
}

int criarChave() {
    const QString implantacao = arquivoImplantacao();
    // IsGravada is checked rather than doLer's result, so an entry this computer cannot open also
    // blocks creation. In that case doLer throws, and its message is reported instead of this one.
    if (TChaveInstalacao::IsGravada(implantacao)) {
        const TChaveInstalacaoPtr existente = TChaveInstalacao::doLer(implantacao);
        throw EKardoException(
            QStringLiteral("Esta estação já tem uma chave de instalação (impressão %1); nada "
                           "foi alterado. Para levá-la a outra estação, use \"kardo-admin "
                           "chave-instalacao exportar ARQUIVO\".")
                .arg(existente->Impressao()));
    }
    const TChaveInstalacaoPtr nova = TChaveInstalacao::doGerar();
    nova->doGravar(implantacao);
    saida() << QStringLiteral(
                   "Chave de instalação criada em %1 (impressão %2). Leve-a às demais estações com "
                   "\"kardo-admin chave-instalacao exportar ARQUIVO\".\n")
                   .arg(implantacao, nova->Impressao());
    return kSucesso;
}

int exportarChave(const TArgumentos& aArgs) {
    const QString arquivo = aArgs.Posicionais.at(0);
    // The key is checked first, then the target file, and only then is the password asked, so no
    // password is typed for an export that cannot happen.
    const TChaveInstalacaoPtr chave = chaveDestaEstacao();
    if (QFileInfo::exists(arquivo)) {
        throw EKardoException(
            QStringLiteral("O arquivo \"%1\" já existe; nada foi gravado. Informe outro nome.").arg(arquivo));
    }
    // The protecting password is typed twice on a terminal, since a typo would lock the file.
    chave->doExportar(arquivo, lerSenha(aArgs, QStringLiteral("Senha para proteger o arquivo"), true));
    saida() << QStringLiteral(
                   "Chave de instalação exportada para %1 (impressão %2). Em cada estação, importe-a "
                   "com \"kardo-admin chave-instalacao importar ARQUIVO\" e a mesma senha.\n")
                   .arg(arquivo, chave->Impressao());
    return kSucesso;
}

int importarChave(const TArgumentos& aArgs) {
    const QString implantacao = arquivoImplantacao();
    // One this computer cannot open (copied from another workstation) is of no use here.
    TChaveInstalacaoPtr atual;
    try {
        // An entry this computer cannot open is treated as no key, so the import replaces it
        // without --substituir.
        atual = TChaveInstalacao::doLer(implantacao);
    } catch (const EKardoException&) {
        atual = nullptr;
    }
    const TChaveInstalacaoPtr importada = TChaveInstalacao::doImportar(
        aArgs.Posicionais.at(0), lerSenha(aArgs, QStringLiteral("Senha do arquivo"), false));
    // Importing the same key again writes nothing and still succeeds.
    if (atual && atual->IsMesmaChave(*importada)) {
        saida() << QStringLiteral("Esta estação já tem esta chave de instalação (impressão %1); nada foi "
                                  "alterado.\n")
                       .arg(atual->Impressao());
        return kSucesso;
    }
    // A different key already present is replaced only when --substituir was given.
    if (atual && !aArgs.Bandeiras.contains(QStringLiteral("--substituir"))) {
        throw EKardoException(
            QStringLiteral(
                "Esta estação já tem outra chave de instalação (impressão %1; a do arquivo é %2); nada "
                "foi alterado. As senhas que ela gravou no banco de dados só abrem com ela. Para "
                "trocá-la mesmo assim, repita o comando com --substituir.")
                .arg(atual->Impressao(), importada->Impressao()));
    }
    importada->doGravar(implantacao);
    saida() << QStringLiteral("Chave de instalação importada em %1 (impressão %2).\n")
                   .arg(implantacao, importada->Impressao());
    return kSucesso;
}

int senhaBanco(const TArgumentos& aArgs) {
    const QString ini = aArgs.Opcao(QStringLiteral("--ini"));
    // A relative path is resolved against the working folder, and the default is
    // TServiceCriacaoBanco::NomeArquivoIni.
    const QString caminho =
        QFileInfo(ini.isEmpty() ? TServiceCriacaoBanco::NomeArquivoIni : ini).absoluteFilePath();
    // The file must exist before the password is asked, so nothing is typed in vain.
    if (!QFileInfo::exists(caminho)) {
        throw EKardoException(QStringLiteral("Arquivo de configuração \"%1\" não encontrado.").arg(caminho));
    }
    TServiceConfiguracao::doGravarSenha(lerSenha(aArgs, QStringLiteral("Senha do banco de dados"), true),
                                        caminho);
    saida() << QStringLiteral("Senha do banco de dados gravada em %1, protegida para este computador.\n")
                   .arg(caminho);
    // Flushed so the confirmation is already shown even if the connection test that follows fails.
    saida().flush();
    try {
        TServiceConfiguracao::doTestarConexao(caminho);
    } catch (const std::exception& e) {
        throw EKardoException(
            QStringLiteral("A senha foi gravada, mas a conexão com o banco de dados falhou: %1")
                .arg(doMensagemDe(e)));
    }
    saida() << "Conexão com o banco de dados testada com sucesso.\n";
    return kSucesso;
}

// Parsed by hand because the paths are an open-ended list, and --clientes, --produtos and --tudo
// must be counted.
int importarXml(const QStringList& aArgs) {
    TPedidoImportacaoXml pedido;
    QString emissor;
    int tipos = 0;
    for (qsizetype i = 2; i < aArgs.size(); ++i) {
        const QString& arg = aArgs.at(i);
        if (arg == QLatin1String("--emissor") || arg == QLatin1String("--ini")) {
            if (i + 1 >= aArgs.size() || aArgs.at(i + 1).isEmpty()) {
                return argumentosInvalidos(QStringLiteral("a opção %1 precisa de um valor.").arg(arg));
            }
            QString& valor = arg == QLatin1String("--emissor") ? emissor : pedido.ArquivoIni;
            // A value already set means the option was repeated; empty values were refused just
            // above, so empty here means not given yet.
            if (!valor.isEmpty()) {
                return argumentosInvalidos(
                    QStringLiteral("a opção %1 foi informada mais de uma vez.").arg(arg));
            }
            valor = aArgs.at(++i);
        } else if (arg == QLatin1String("--clientes")) {
            pedido.Clientes = true;
            // Each type flag counts once, so "--clientes --produtos" counts 2 and is refused;
            // --tudo is the way to ask for both.
            ++tipos;
        } else if (arg == QLatin1String("--produtos")) {
            pedido.Produtos = true;
            ++tipos;
        } else if (arg == QLatin1String("--tudo")) {
            pedido.Clientes = pedido.Produtos = true;
            ++tipos;
        } else if (arg.startsWith(QLatin1String("--"))) {
            return argumentosInvalidos(QStringLiteral("argumento desconhecido \"%1\".").arg(arg));
        } else {
            pedido.Caminhos.append(arg);
        }
    }
    bool numero = false;
    // An absent --emissor leaves the text empty, so toInt fails; "0" and negative numbers are
    // refused as well.
    pedido.IdEmissor = emissor.toInt(&numero);
    if (!numero || pedido.IdEmissor <= 0) {
        return argumentosInvalidos(QStringLiteral("informe o código do emissor com --emissor ID."));
    }
    if (tipos != 1) {
        return argumentosInvalidos(
            QStringLiteral("informe uma, e só uma, de --clientes, --produtos e --tudo."));
    }
    if (pedido.Caminhos.isEmpty()) {
        return argumentosInvalidos(QStringLiteral("informe os arquivos XML ou as pastas."));
    }
    // doImportarXml may throw for setup problems, and main turns that into exit 1.
    return doImportarXml(pedido, saida(), erro());
}

QString data(const QDate& aData) {
    return aData.toString(QStringLiteral("dd/MM/yyyy"));
}

int carregarIbpt(const TArgumentos& aArgs) {
    // The file is read and parsed before any session opens, so an invalid file fails without
    // touching the database.
    const TTabelaIbpt tabela = TTabelaIbpt::doLerArquivo(aArgs.Posicionais.at(0));
    const TSessaoBancoPtr sessao = TSessaoBanco::New(aArgs.Opcao(QStringLiteral("--ini")));
    const int linhas = TServiceIbpt(sessao).doCarregar(tabela);
    saida() << "Tabela IBPT carregada: " << linhas << " linhas, versão " << tabela.Versao << ", vigência de "
            << data(tabela.VigenciaInicio) << " a " << data(tabela.VigenciaFim) << "\n";
    return kSucesso;
}

int consultarIbpt(const TArgumentos& aArgs) {
    const QString ncm = aArgs.Posicionais.at(0);
    const QString ex = aArgs.Opcao(QStringLiteral("--ex"));
    const TSessaoBancoPtr sessao = TSessaoBanco::New(aArgs.Opcao(QStringLiteral("--ini")));
    TRecordSet linhas;
    TServiceIbpt(sessao).doConsultar({}, linhas);
    TIbptMemoria tabela;
    tabela.doCarregar(linhas);
    // No value means neither the NCM nor the NCM with that exception is in the table.
    const std::optional<TAliquotasIbpt> aliquotas = tabela.Localizar(ncm, ex);
    if (!aliquotas) {
        saida().flush();
        erro() << "Erro: o NCM " << ncm
               << (ex.isEmpty() ? QString() : QStringLiteral(" (exceção %1)").arg(ex))
               << " não está na tabela IBPT.\n";
        return kRecusa;
    }
    // QString::number always uses a point, for example 13.45 prints "13.45", unlike the comma of
    // segundos.
    const auto pct = [](double aValor) { return QString::number(aValor, 'f', 2); };
    saida() << "NCM " << ncm << (ex.isEmpty() ? QString() : QStringLiteral(" exceção %1").arg(ex))
            << ": nacional federal " << pct(aliquotas->Nacional) << "%, importados federal "
            << pct(aliquotas->Importado) << "%, estadual " << pct(aliquotas->Estadual) << "%, municipal "
            << pct(aliquotas->Municipal) << "%, versão " << aliquotas->Versao << "\n";
    return kSucesso;
}

// A decimal typed with a point or a comma; none when it is not a number.
std::optional<double> decimal(const QString& aTexto) {
    bool ok = false;
    // Commas become points before parsing: "12,5" gives 12.5, while "1.234,5" becomes "1.234.5"
    // and gives no value.
    const double valor = QString(aTexto).replace(QLatin1Char(','), QLatin1Char('.')).toDouble(&ok);
    return ok ? std::optional<double>(valor) : std::nullopt;
}

int calcularItem(const QStringList& aArgs) {
    const QStringList opcoes{
        QStringLiteral("--emissor"),    QStringLiteral("--produto"), QStringLiteral("--cliente"),
        QStringLiteral("--quantidade"), QStringLiteral("--valor"),   QStringLiteral("--desconto"),
        QStringLiteral("--frete"),      QStringLiteral("--cfop"),    QStringLiteral("--ini")};
    TArgumentos lidos;
    QString motivo;
    // Words start after "item calcular", and no positional argument is accepted.
    if (!lerArgumentos(aArgs, 3, opcoes, {}, 0, lidos, motivo)) {
        return argumentosInvalidos(motivo);
    }
    TPedidoCalculoItem pedido;
    pedido.Ini = lidos.Opcao(QStringLiteral("--ini"));
    // An absent option passes only when optional, leaving aValor unchanged. A present one must
    // parse and be above zero, so "--cfop 0" is refused even though a request Cfop of 0 means the
    // product's default.
    const auto inteiro = [&](const char* aOpcao, bool aObrigatoria, qlonglong& aValor) {
        const QString texto = lidos.Opcao(QLatin1String(aOpcao));
        if (texto.isEmpty()) {
            if (aObrigatoria) {
                motivo = QStringLiteral("informe %1.").arg(QLatin1String(aOpcao));
            }
            return !aObrigatoria;
        }
        bool ok = false;
        aValor = texto.toLongLong(&ok);
        if (!ok || aValor <= 0) {
            motivo = QStringLiteral("%1 deve ser um número inteiro positivo.").arg(QLatin1String(aOpcao));
        }
        return ok && aValor > 0;
    };
    const auto valor = [&](const char* aOpcao, bool aObrigatoria, double& aValor) {
        const QString texto = lidos.Opcao(QLatin1String(aOpcao));
        if (texto.isEmpty()) {
            if (aObrigatoria) {
                motivo = QStringLiteral("informe %1.").arg(QLatin1String(aOpcao));
            }
            return !aObrigatoria;
        }
        const std::optional<double> lido = decimal(texto);
        // Zero is accepted here, for example "--desconto 0", while a negative value or text that
        // is not a number is refused.
        if (!lido || *lido < 0) {
            motivo = QStringLiteral("%1 deve ser um número não negativo.").arg(QLatin1String(aOpcao));
            return false;
        }
        aValor = *lido;
        return true;
    };
    qlonglong emissor = 0, produto = 0, cfop = 0;
    // The checks short-circuit, so motivo holds the reason of the first option that failed.
    if (!inteiro("--emissor", true, emissor) || !inteiro("--produto", true, produto) ||
        !inteiro("--cliente", true, pedido.Cliente) || !valor("--quantidade", true, pedido.Quantidade) ||
        !valor("--valor", true, pedido.Valor) || !valor("--desconto", false, pedido.Desconto) ||
        !valor("--frete", false, pedido.Frete) || !inteiro("--cfop", false, cfop)) {
        return argumentosInvalidos(motivo);
    }
    pedido.Emissor = static_cast<int>(emissor);
    pedido.Produto = static_cast<int>(produto);
    pedido.Cfop = static_cast<int>(cfop);
    return doCalcularItem(pedido, saida(), erro());
}

} // namespace

int main(int argc, char** argv) {
    // QCoreApplication must exist before arguments() is read.
    QCoreApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    if (args.size() < 2) {
        return argumentosInvalidos(QStringLiteral("informe o comando."));
    }
    const QString comando = args.at(1);
    // Help is recognised only as the first word after the program name.
    if (comando == QLatin1String("--ajuda") || comando == QLatin1String("-h") ||
        comando == QLatin1String("--help")) {
        saida() << kUso;
        return kSucesso;
    }

    const QString senhaArquivo = QStringLiteral("--senha-arquivo");
    QString motivo;
    TArgumentos lidos;
    // Every command runs inside this try, so any std::exception becomes one "Erro:" line and exit
    // 1.
    try {
        if (comando == QLatin1String("criar-ini")) {
            if (!lerArgumentos(args, 2, {QStringLiteral("--pasta")}, {}, 0, lidos, motivo)) {
                return argumentosInvalidos(motivo);
            }
            const QString pasta = lidos.Opcao(QStringLiteral("--pasta"));
            const QString arquivo = TServiceCriacaoBanco::doCriarIni(
                pasta.isEmpty() ? TContextoAplicacao::PastaExecutavel() : pasta);
            saida() << "Arquivo de configuração criado: " << arquivo << "\n";
            return kSucesso;
        }
        if (comando == QLatin1String("criar-banco")) {
            if (!lerArgumentos(args, 2, {QStringLiteral("--ini")}, {}, 0, lidos, motivo)) {
                return argumentosInvalidos(motivo);
            }
            return criarBanco(lidos);
        }
        if (comando == QLatin1String("senha-banco")) {
            if (!lerArgumentos(args, 2, {QStringLiteral("--ini"), senhaArquivo}, {}, 0, lidos, motivo)) {
                return argumentosInvalidos(motivo);
            }
            return senhaBanco(lidos);
        }
        if (comando == QLatin1String("importar-xml")) {
            // importar-xml receives the whole argument list and does its own parsing.
            return importarXml(args);
        }
        if (comando == QLatin1String("ibpt")) {
            // value(2) gives an empty string when no action was typed, which selects the "informe"
            // message below.
            const QString acao = args.value(2);
            const QString ini = QStringLiteral("--ini");
            if (acao == QLatin1String("carregar")) {
                if (!lerArgumentos(args, 3, {ini}, {}, 1, lidos, motivo)) {
                    return argumentosInvalidos(motivo);
                }
                return carregarIbpt(lidos);
            }
            if (acao == QLatin1String("consultar")) {
                if (!lerArgumentos(args, 3, {ini, QStringLiteral("--ex")}, {}, 1, lidos, motivo,
                                   QStringLiteral("informe o NCM."))) {
                    return argumentosInvalidos(motivo);
                }
                return consultarIbpt(lidos);
            }
            return argumentosInvalidos(acao.isEmpty()
                                           ? QStringLiteral("informe carregar ou consultar.")
                                           : QStringLiteral("ação desconhecida \"%1\".").arg(acao));
        }
        if (comando == QLatin1String("item")) {
            const QString acao = args.value(2);
            if (acao == QLatin1String("calcular")) {
                return calcularItem(args);
            }
            return argumentosInvalidos(acao.isEmpty()
                                           ? QStringLiteral("informe calcular.")
                                           : QStringLiteral("ação desconhecida \"%1\".").arg(acao));
        }
        if (comando == QLatin1String("chave-instalacao")) {
            const QString acao = args.value(2);
            if (acao == QLatin1String("criar")) {
                // criar takes nothing more, so any extra word is refused.
                if (!lerArgumentos(args, 3, {}, {}, 0, lidos, motivo)) {
                    return argumentosInvalidos(motivo);
                }
                return criarChave();
            }
            if (acao == QLatin1String("exportar")) {
                if (!lerArgumentos(args, 3, {senhaArquivo}, {}, 1, lidos, motivo)) {
                    return argumentosInvalidos(motivo);
                }
                return exportarChave(lidos);
            }
            if (acao == QLatin1String("importar")) {
                if (!lerArgumentos(args, 3, {senhaArquivo}, {QStringLiteral("--substituir")}, 1, lidos,
                                   motivo)) {
                    return argumentosInvalidos(motivo);
                }
                return importarChave(lidos);
            }
            return argumentosInvalidos(acao.isEmpty()
                                           ? QStringLiteral("informe criar, exportar ou importar.")
                                           : QStringLiteral("ação desconhecida \"%1\".").arg(acao));
        }
    } catch (const std::exception& e) {
        // stdout is flushed first so earlier results stay above the error line.
        saida().flush();
        erro() << "Erro: " << doMensagemDe(e) << "\n";
        return kRecusa;
    }
    // Reached only when no command name matched, including a first word that is an unknown option.
    return argumentosInvalidos(QStringLiteral("comando desconhecido \"%1\".").arg(comando));
}
