#include "registers/SegredoBanco.h"

#include "core/Erro.h"
#include "core/ProtecaoSegredo.h"
#include "schema/tabelas/TabelaEmpresa.h"

QStringList TSegredoBanco::CamposSegredoEmissor() {
    return {QString(TB_EMPRESA::CERTIFICADO_SENHA), QString(TB_EMPRESA::SMTP_SENHA)};
}

QString TSegredoBanco::doProteger(const QString& aTexto, int aTamanhoMaximo) {
    if (aTexto.isEmpty() || TProtecaoSegredo::IsProtegido(aTexto)) {
        return aTexto;
    }
    const QString protegido = TProtecaoSegredo::doProteger(aTexto);
    if (aTamanhoMaximo > 0 && protegido.size() > aTamanhoMaximo) {
        throw EKardoException(QStringLiteral("Senha muito longa: protegida, ela ocupa %1 caracteres e o "
                                             "banco de dados comporta %2. Informe uma senha menor.")
                                  .arg(protegido.size())
                                  .arg(aTamanhoMaximo));
    }
    return protegido;
}

QString TSegredoBanco::doLer(const QString& aValor) {
    return TProtecaoSegredo::doDesproteger(aValor);
}

QString TSegredoBanco::doLerSegredo(const TCampo& aCampo) {
    return doLer(aCampo.AsString());
}

void TSegredoBanco::doRevelarSegredos(TRecordSet& aCDS, const QStringList& aCampos) {
    QList<int> indices;
    for (const QString& nome : aCampos) {
        if (TCampo* campo = aCDS.FindField(nome)) {
            indices.append(campo->Indice());
        }
    }
    if (indices.isEmpty() || aCDS.IsEmpty()) {
        return;
    }
    const int atual = aCDS.RecNo();
    bool alterou = false;
    for (int linha = 1; linha <= aCDS.RecordCount(); ++linha) {
        aCDS.MoverPara(linha);
        for (int indice : indices) {
            TCampo& campo = aCDS.Campo(indice);
            const QString valor = campo.AsString();
            if (!TProtecaoSegredo::IsProtegido(valor)) {
                continue;
            }
            QString claro;
            try {
                claro = doLer(valor);
            } catch (const EKardoException&) {
                continue; // kept as stored: its use raises the reason
            }
            aCDS.Edit();
            campo.DefinirValor(claro);
            aCDS.Post();
            alterou = true;
        }
    }
    if (alterou) {
        aCDS.AceitarAlteracoes();
    }
    aCDS.MoverPara(atual);
}

void TSegredoBanco::doProtegerAlterados(TRecordSet& aCDS, const QStringList& aCampos) {
    if (aCDS.IsEmpty() && aCDS.Estado() != TEstadoRecordSet::Insercao) {
        return;
    }
    for (const QString& nome : aCampos) {
        TCampo* campo = aCDS.FindField(nome);
        if (!campo) {
            continue;
        }
        const QString valor = campo->AsString();
        if (valor.isEmpty() || TProtecaoSegredo::IsProtegido(valor)) {
            continue;
        }
        const bool novo = aCDS.Estado() == TEstadoRecordSet::Insercao;
        if (!novo && (!campo->ValorNovo() || campo->ValorAntigo().toString() == valor)) {
            continue; // untouched since the load: not rewritten
        }
        const QString protegido = doProteger(valor, campo->Tamanho());
        if (aCDS.Estado() == TEstadoRecordSet::Navegacao) {
            aCDS.Edit();
        }
        campo->DefinirValor(protegido);
    }
}
