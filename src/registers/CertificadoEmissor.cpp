#include "registers/CertificadoEmissor.h"

#include "core/ContextoAplicacao.h"
#include "core/Erro.h"
#include "nfe/Certificado/DFeSSL.h"
#include "registers/SegredoBanco.h"
#include "schema/tabelas/TabelaEmpresa.h"

#include <QFile>

namespace {

const QString kA1 = QStringLiteral("A1");
const QString kA3 = QStringLiteral("A3");

// A fresh start for every load: the engine reads URL, bytes, file and serial
// in that order, so whatever a previous load left must go.
void doPrepararMotor(TDFeSSL& aSSL) {
    aSSL.DescarregarCertificado();
    if (aSSL.SSLCryptLib() == TSSLCryptLib::cryNone) {
        aSSL.setSSLCryptLib(TSSLCryptLib::cryOpenSSL);
    }
    aSSL.setURLPFX({});
    aSSL.setDadosPFX({});
    aSSL.setArquivoPFX({});
    aSSL.setNumeroSerie({});
    aSSL.setSenha({});
}

QByteArray doLerArquivo(const QString& aArquivo) {
    QFile arquivo(aArquivo);
    if (!arquivo.open(QIODevice::ReadOnly)) {
        throw EKardoException(QStringLiteral("Não foi possível ler o arquivo do certificado \"%1\": %2")
                                  .arg(aArquivo, arquivo.errorString()));
    }
    return arquivo.readAll();
}

QString doDataTexto(const QDate& aData) {
    return aData.toString(QStringLiteral("dd/MM/yyyy"));
}

} // namespace

void TCertificadoEmissor::doVerificarTipo(const QString& aTipo) {
    if (aTipo != kA1 && aTipo != kA3) {
        throw EKardoException(QStringLiteral("Informe o Tipo do Certificado Digital !"));
    }
}

QString TCertificadoEmissor::doLerNumeroSerieA1(TDFeSSL& aSSL, const QByteArray& aPfx,
                                                const QString& aSenha) {
    doPrepararMotor(aSSL);
    aSSL.setSenha(aSenha);
    if (!aPfx.isEmpty()) {
        aSSL.setDadosPFX(aPfx);
    }
    return aSSL.GetCertNumeroSerie();
}

void TCertificadoEmissor::doCarregarA1(TRecordSet& aCDS, const QByteArray& aPfx, TDFeSSL& aSSL,
                                       const TSegredoBanco& aSegredos) {
    // Read before touching the row, so a wrong password leaves it as it was.
    const QString senha = aSegredos.doLerSegredo(aCDS.FieldByName(TB_EMPRESA::CERTIFICADO_SENHA));
    const QString numeroSerie = doLerNumeroSerieA1(aSSL, aPfx, senha);
    if (aCDS.Estado() == TEstadoRecordSet::Navegacao) {
        aCDS.Edit();
    }
    TCampo& certificado = aCDS.FieldByName(TB_EMPRESA::CERTIFICADO);
    certificado.DefinirValor(aPfx);
    certificado.DefinirTag(1);
    aCDS.FieldByName(TB_EMPRESA::CERTIFICADO_NUMERO).DefinirValor(numeroSerie);
}

void TCertificadoEmissor::doCarregarArquivoA1(TRecordSet& aCDS, const QString& aArquivo, TDFeSSL& aSSL,
                                              const TSegredoBanco& aSegredos) {
    doCarregarA1(aCDS, doLerArquivo(aArquivo), aSSL, aSegredos);
}

void TCertificadoEmissor::doEscolherA3(TRecordSet& aCDS, const QString& aNumeroSerie) {
    if (aCDS.Estado() == TEstadoRecordSet::Navegacao) {
        aCDS.Edit();
    }
    aCDS.FieldByName(TB_EMPRESA::CERTIFICADO_NUMERO).DefinirValor(aNumeroSerie);
}

QList<TCertificadoEmissor::TLinha> TCertificadoEmissor::doListarCertificados(TDFeSSL& aSSL) {
    if (aSSL.SSLCryptLib() == TSSLCryptLib::cryNone) {
        aSSL.setSSLCryptLib(TSSLCryptLib::cryOpenSSL);
    }
    aSSL.LerCertificadosStore();
    QList<TLinha> linhas;
    for (const TDadosCertificado& dados : aSSL.ListaCertificados()) {
        if (dados.CNPJ.isEmpty()) {
            continue;
        }
        linhas.append(
            {dados.NumeroSerie, dados.RazaoSocial, dados.CNPJ, dados.DataVenc.date(), dados.Certificadora});
    }
    return linhas;
}

TCertificadoEmissor::TEstadoLinha TCertificadoEmissor::EstadoLinha(const QDate& aValidade,
                                                                   const QDate& aHoje) {
    if (aValidade == aHoje) {
        return TEstadoLinha::VenceHoje;
    }
    return aValidade < aHoje ? TEstadoLinha::Vencido : TEstadoLinha::Normal;
}

QString TCertificadoEmissor::doTextoInformacoes(const QString& aRazaoSocial, const QString& aCNPJ,
                                                const QDate& aValidade, const QString& aNumeroSerie,
                                                const QString& aCertificadora) {
    return QStringList{QStringLiteral("Razão Social: ") + aRazaoSocial, QStringLiteral("CNPJ: ") + aCNPJ,
                       QStringLiteral("Validade: ") + doDataTexto(aValidade),
                       QStringLiteral("Nº de Série: ") + aNumeroSerie,
                       QStringLiteral("Certificadora: ") + aCertificadora}
        .join(QStringLiteral("\r\n"));
}

QString TCertificadoEmissor::doTestarCertificado(TDFeSSL& aSSL, const QString& aTipo, const QString& aNumero,
                                                 const QString& aSenha, const QByteArray& aPfx) {
    if (aNumero.trimmed().isEmpty()) {
        throw EKardoException(QStringLiteral("Informe o CAMINHO ou NÚMERO do certificado !"));
    }
    if (aSenha.isEmpty()) {
        throw EKardoException(QStringLiteral("Informe o SENHA do certificado !"));
    }
    doPrepararMotor(aSSL);
    if (aTipo == kA3) {
        aSSL.setNumeroSerie(aNumero.trimmed());
        aSSL.setSenha(aSenha);
    } else if (aTipo == kA1) {
        aSSL.setSenha(aSenha);
        if (!aPfx.isEmpty()) {
            aSSL.setDadosPFX(aPfx);
        } else {
            aSSL.setArquivoPFX(aNumero.trimmed());
        }
    } else {
        doVerificarTipo(aTipo);
    }
    aSSL.CarregarCertificado();
    return doTextoInformacoes(aSSL.GetCertRazaoSocial(), aSSL.GetCertCNPJ(), aSSL.GetCertDataVenc().date(),
                              aSSL.GetCertNumeroSerie(), aSSL.GetCertCertificadora());
}

QDate TCertificadoEmissor::doDataValidade(TRecordSet& aEmissor, const TSegredoBanco& aSegredos,
                                          TDFeSSL& aSSL) {
    const QString tipo = aEmissor.FieldByName(TB_EMPRESA::TIPO_CERTIFICADO).AsString();
    const QString numero = aEmissor.FieldByName(TB_EMPRESA::CERTIFICADO_NUMERO).AsString().trimmed();
    if (tipo == kA3) {
        for (const TLinha& linha : doListarCertificados(aSSL)) {
            if (linha.NumeroSerie.compare(numero, Qt::CaseInsensitive) == 0) {
                return linha.Validade;
            }
        }
        throw EKardoException(
            QStringLiteral("Certificado de número de série %1 não encontrado nos tokens instalados.")
                .arg(numero));
    }
    doVerificarTipo(tipo);
    doPrepararMotor(aSSL);
    aSSL.setSenha(aSegredos.doLerSegredo(aEmissor.FieldByName(TB_EMPRESA::CERTIFICADO_SENHA)));
    const QByteArray pfx = aEmissor.FieldByName(TB_EMPRESA::CERTIFICADO).AsBytes();
    if (!pfx.isEmpty()) {
        aSSL.setDadosPFX(pfx);
    } else {
        aSSL.setArquivoPFX(numero);
    }
    const QDate validade = aSSL.GetCertDataVenc().date();
    aSSL.DescarregarCertificado();
    return validade;
}

QDate TCertificadoEmissor::doDataValidade(TRecordSet& aEmissor, const TSegredoBanco& aSegredos) {
    TDFeSSL ssl;
    return doDataValidade(aEmissor, aSegredos, ssl);
}
