/*
 * Keeps the issuer register's rules apart from its screen. doPreencherPadroes fills a new row from
 * constants and from the PARAMETROS section of the settings file. doGravar runs doValidarEmissor,
 * then doValoresGravacao, then the issuer service's INSERT or UPDATE. On any exception it puts the
 * typed secrets back in clear before rethrowing. The list helpers return texts whose positions are
 * the stored values, so the k...Padrao defaults and every saved row depend on their order. The
 * duplicate check and the save both go through the TServiceEmissor built from the session given to
 * the constructor.
 */
#include "registers/ValidacaoEmissor.h"

#include "core/Erro.h"
#include "core/HelperIni.h"
#include "core/Implantacao.h"
#include "registers/SegredoBanco.h"
#include "schema/tabelas/TabelaEmpresa.h"

#include <QHash>

namespace {

const QString kParametros = QStringLiteral("PARAMETROS");

void definir(TRecordSet& aCDS, QLatin1StringView aCampo, const QVariant& aValor) {
    aCDS.FieldByName(aCampo).DefinirValor(aValor);
}

QString texto(const TRecordSet& aCDS, QLatin1StringView aCampo) {
    return aCDS.FieldByName(aCampo).AsString();
}

// Counts digit characters and ignores punctuation: "12.345.678/0001-90" gives 14 and
// "123.456.789-01" gives 11.
int doDigitos(const QString& aTexto) {
    int n = 0;
    for (const QChar c : aTexto) {
        if (c.isDigit()) {
            ++n;
        }
    }
    return n;
}

} // namespace

TValidacaoEmissor::TValidacaoEmissor(TSessaoBancoPtr aSessao) : fEmissores(std::move(aSessao)) {}

// The position of each text is what the row stores: kSSLLibPadrao 4 is libWinCrypt here, so
// inserting or reordering entries changes the meaning of rows already saved.
QStringList TValidacaoEmissor::ListaSSLLib() {
    return {QStringLiteral("libNone"),        QStringLiteral("libOpenSSL"),  QStringLiteral("libCapicom"),
            QStringLiteral("libCapicomSoap"), QStringLiteral("libWinCrypt"), QStringLiteral("libCustom")};
}

QStringList TValidacaoEmissor::ListaSSLType() {
    return {QStringLiteral("LT_all"),     QStringLiteral("LT_SSLv2"),   QStringLiteral("LT_SSLv3"),
            QStringLiteral("LT_TLSv1"),   QStringLiteral("LT_TLSv1_1"), QStringLiteral("LT_TLSv1_2"),
            QStringLiteral("LT_TLSv1_3"), QStringLiteral("LT_SSHv2")};
}

QStringList TValidacaoEmissor::ListaVersaoNFe() {
    return {QStringLiteral("ve200"), QStringLiteral("ve300"), QStringLiteral("ve310"),
            QStringLiteral("ve400")};
}

// Only sets field values. The mail settings pass the deployment's SMTP host and key, or "587",
// "apikey", "T" and "F", as the defaults to THelperIni::doLeString.
void TValidacaoEmissor::doPreencherPadroes(TRecordSet& aCDS) {
    definir(aCDS, TB_EMPRESA::ALIQUOTA_SN, 0);
    definir(aCDS, TB_EMPRESA::EMISSOR_PADRAO, 0);
    definir(aCDS, TB_EMPRESA::SERIE, 1);
    definir(aCDS, TB_EMPRESA::NUMERO_NOTA, 0);
    definir(aCDS, TB_EMPRESA::SERIE_INICIAL, 0);
    definir(aCDS, TB_EMPRESA::SSLLIB, kSSLLibPadrao);
    definir(aCDS, TB_EMPRESA::SSLTYPE, kSSLTypePadrao);
    definir(aCDS, TB_EMPRESA::VERSAO_NFE, kVersaoNFePadrao);
    definir(aCDS, TB_EMPRESA::DANFE_ORIENTACAO, QStringLiteral("R"));
    definir(aCDS, TB_EMPRESA::TIMEOUT, 30000);
    definir(aCDS, TB_EMPRESA::AGUARDA_RETORNO, 3000);
    definir(aCDS, TB_EMPRESA::NUMERO_TENTATIVAS, 3);
    definir(aCDS, TB_EMPRESA::INTERVALO_TENTATIVAS, 3000);
    definir(aCDS, TB_EMPRESA::WS_TIPO_AMBIENTE, QStringLiteral("P"));
    definir(aCDS, TB_EMPRESA::TIPO_ENVIO, QStringLiteral("1"));

    definir(aCDS, TB_EMPRESA::SMTP_SERVIDOR,
            THelperIni::doLeString(kParametros, QStringLiteral("SMTP_HOST"), TImplantacao::SmtpHost()));
    definir(aCDS, TB_EMPRESA::SMTP_PORTA,
            THelperIni::doLeString(kParametros, QStringLiteral("SMTP_PORTA"), QStringLiteral("587")));
    definir(aCDS, TB_EMPRESA::SMTP_USUARIO,
            THelperIni::doLeString(kParametros, QStringLiteral("SMTP_USUARIO"), QStringLiteral("apikey")));
    // Read in clear from the settings file; protected again when saved.
    definir(aCDS, TB_EMPRESA::SMTP_SENHA,
            THelperIni::doLeString(kParametros, QStringLiteral("SMTP_KEY"), TImplantacao::SmtpKey()));
    definir(aCDS, TB_EMPRESA::SMTP_TLS,
            THelperIni::doLeString(kParametros, QStringLiteral("SMTP_TLS"), QStringLiteral("T")));
    definir(aCDS, TB_EMPRESA::SMTP_SSL,
            THelperIni::doLeString(kParametros, QStringLiteral("SMTP_SSL"), QStringLiteral("F")));
}

// Checks run in this order and the first failure throws. Only the count of digits in CNPJ is
// checked, so 11 digits pass as a CPF. The duplicate test then receives the field as typed,
// together with the row's own ID_EMPRESA and ENDERECO.
void TValidacaoEmissor::doValidarEmissor(const TRecordSet& aCDS) const {
    if (texto(aCDS, TB_EMPRESA::RAZAO_SOCIAL).trimmed().isEmpty()) {
        throw EKardoException(QStringLiteral("Informe a RAZAO SOCIAL !"));
    }
    const QString cnpj = texto(aCDS, TB_EMPRESA::CNPJ);
    const int digitos = doDigitos(cnpj);
    if (digitos != 14 && digitos != 11) {
        throw EKardoException(QStringLiteral("CNPJ/CPF deve possuir 14 ou 11 dígitos !"));
    }
    const TCampo& crt = aCDS.FieldByName(TB_EMPRESA::CRT);
    // A null CRT and any value of zero or less are both rejected.
    if (crt.IsNulo() || crt.AsInteger() <= 0) {
        throw EKardoException(QStringLiteral("Informe o CRT do Emissor !"));
    }
    if (texto(aCDS, TB_EMPRESA::CIDADE).trimmed().isEmpty()) {
        throw EKardoException(QStringLiteral("Informe o código IBGE !"));
    }
    const int id = static_cast<int>(aCDS.FieldByName(TB_EMPRESA::ID_EMPRESA).AsInteger());
    if (fEmissores.CnpjNesseEnderecoJaExiste(cnpj, TServiceEmissor::StatusAtivo, id,
                                             texto(aCDS, TB_EMPRESA::ENDERECO))) {
        throw EKardoException(QStringLiteral("CNPJ/CPF e Endereço já existe como Emissor \"ATIVO\" !"));
    }
}

void TValidacaoEmissor::doVerificarInativacao(const TRecordSet& aCDS) {
    // The status is trimmed before comparing, so one stored with trailing spaces still counts as
    // inactive.
    if (texto(aCDS, TB_EMPRESA::STATUS).trimmed() == TServiceEmissor::StatusInativo) {
        throw EKardoException(QStringLiteral("Esse emissor já esta inativado !"));
    }
}

// doTextoTotais(3, 1) gives "ATIVOS: 3 | INATIVOS: 1".
QString TValidacaoEmissor::doTextoTotais(int aAtivos, int aInativos) {
    return QStringLiteral("ATIVOS: %1 | INATIVOS: %2").arg(aAtivos).arg(aInativos);
}

void TValidacaoEmissor::doValoresGravacao(TRecordSet& aCDS, const TListas& aListas, bool aNovo) const {
    // A row that is only being browsed is put into edit, so the fields below can be written.
    if (aCDS.Estado() == TEstadoRecordSet::Navegacao) {
        aCDS.Edit();
    }
    // Only a real choice is copied: an unchanged index must not count as an edit.
    const auto copiar = [&aCDS](QLatin1StringView aCampo, int aIndice) {
        TCampo& campo = aCDS.FieldByName(aCampo);
        if (campo.IsNulo() || campo.AsInteger() != aIndice) {
            campo.DefinirValor(aIndice);
        }
    };
    copiar(TB_EMPRESA::SSLLIB, aListas.SSLLib);
    copiar(TB_EMPRESA::SSLTYPE, aListas.SSLType);
    copiar(TB_EMPRESA::VERSAO_NFE, aListas.VersaoNFe);
    // The database numbers the issuers.
    aCDS.FieldByName(TB_EMPRESA::ID_EMPRESA)
        .DefinirMarca(aNovo ? TMarcaEscrita::Nenhuma : TMarcaEscrita::Chave);
    // This is the last step, after the indexes: the secret columns named by CamposSegredoEmissor
    // are put in protected form with the session's installation key. From here the row no longer
    // holds the typed secrets.
    TSegredoBanco(*fEmissores.Sessao()).doProtegerAlterados(aCDS, TSegredoBanco::CamposSegredoEmissor());
}

// Validation runs before anything is touched, so a failed check leaves the row as it was. Only
// failures from doValoresGravacao or from the statement reach the restore below.
bool TValidacaoEmissor::doGravar(TRecordSet& aCDS, const TListas& aListas, bool aNovo) const {
    doValidarEmissor(aCDS);

    // The clear secrets as typed, to put back if the save does not go through.
    QHash<QString, QVariant> claros;
    // Only secret columns the record set actually has are kept; FindField lets a missing one be
    // skipped.
    for (const QString& nome : TSegredoBanco::CamposSegredoEmissor()) {
        if (const TCampo* campo = aCDS.FindField(nome)) {
            claros.insert(nome, campo->Valor());
        }
    }
    try {
        doValoresGravacao(aCDS, aListas, aNovo);
        return aNovo ? fEmissores.doInserir(aCDS) : fEmissores.doAtualizar(aCDS);
    } catch (...) {
        // The row stays as the operator left it, secrets in clear.
        for (auto it = claros.cbegin(); it != claros.cend(); ++it) {
            // Only values that differ are written back, so a secret that was never protected
            // causes no new edit.
            TCampo& campo = aCDS.FieldByName(it.key());
            if (campo.Valor() != it.value()) {
                // If the row has left edit state, it is put back into edit before the value is
                // restored, as doValoresGravacao also does.
                if (aCDS.Estado() == TEstadoRecordSet::Navegacao) {
                    aCDS.Edit();
                }
                campo.DefinirValor(it.value());
            }
        }
        // The original exception goes on to the caller after the restore.
        throw;
    }
}
