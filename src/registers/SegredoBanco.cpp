/*
 * Reads and writes secret columns in two protected forms: the installation key's
 * (TChaveInstalacao) and TProtecaoSegredo's; any other value is treated as plain text. doProteger
 * and doLer convert single values. doRevelarSegredos turns every row's protected values into
 * pending clear-text edits for the register screen. doProtegerAlterados, run on the current row
 * before it is saved, decides per column whether to protect, restore the stored form or leave the
 * value alone. The key may be null and is checked only when used, through Chave().
 */
#include "registers/SegredoBanco.h"

#include "core/Erro.h"
#include "core/ProtecaoSegredo.h"
#include "data/SessaoBanco.h"
#include "schema/tabelas/TabelaEmpresa.h"

namespace {

// Clear text of a stored value, or nullopt when it does not open here.
std::optional<QString> doTentarLer(const TSegredoBanco& aSegredos, const QString& aValor) {
    try {
        return aSegredos.doLer(aValor);
    } catch (const EKardoException&) {
        // Only EKardoException is turned into nullopt; any other exception still propagates.
        return std::nullopt;
    }
}

} // namespace

TSegredoBanco::TSegredoBanco(TChaveInstalacaoPtr aChave) : fChave(std::move(aChave)) {}

TSegredoBanco::TSegredoBanco(const TSessaoBanco& aSessao) : fChave(aSessao.ChaveInstalacao()) {}

const TChaveInstalacao& TSegredoBanco::Chave() const {
    // A missing key fails only here, so an object without one can still read plain values and
    // TProtecaoSegredo's form.
    if (!fChave) {
        throw EKardoException(TChaveInstalacao::MensagemAusente());
    }
    return *fChave;
}

QStringList TSegredoBanco::CamposSegredoEmissor() {
    return {QString(TB_EMPRESA::CERTIFICADO_SENHA), QString(TB_EMPRESA::SMTP_SENHA)};
}

bool TSegredoBanco::IsProtegido(const QString& aValor) {
    return TChaveInstalacao::IsProtegido(aValor) || TProtecaoSegredo::IsProtegido(aValor);
}

QString TSegredoBanco::doProteger(const QString& aTexto, int aTamanhoMaximo) const {
    // Returning these unchanged means a second call never wraps an already protected value again,
    // and no key is needed for them.
    if (aTexto.isEmpty() || IsProtegido(aTexto)) {
        return aTexto;
    }
    const QString protegido = Chave().doProteger(aTexto);
    // A width of 0 or less skips the check. Example: a width of 100 and a protected result of 140
    // characters raise with both numbers.
    if (aTamanhoMaximo > 0 && protegido.size() > aTamanhoMaximo) {
        throw EKardoException(QStringLiteral("Senha muito longa: protegida, ela ocupa %1 caracteres e o "
                                             "banco de dados comporta %2. Informe uma senha menor.")
                                  .arg(protegido.size())
                                  .arg(aTamanhoMaximo));
    }
    return protegido;
}

QString TSegredoBanco::doLer(const QString& aValor) const {
    // The installation key's form is tried first; a failure here propagates from Chave() or
    // doDesproteger as it is.
    if (TChaveInstalacao::IsProtegido(aValor)) {
        return Chave().doDesproteger(aValor);
    }
    if (TProtecaoSegredo::IsProtegido(aValor)) {
        try {
            return TProtecaoSegredo::doDesproteger(aValor);
        } catch (const EKardoException&) {
            // The original error text is dropped in favour of one that names the way out.
            throw EKardoException(QStringLiteral(
                "Não foi possível ler a senha protegida: ela foi gravada por uma versão anterior do "
                "programa, "
                "que a prendia ao computador em que foi gravada, ou está danificada. Grave o emissor naquele "
                "computador, ou informe a senha novamente no cadastro do emissor, para que todas as estações "
                "a leiam."));
        }
    }
    return aValor;
}

QString TSegredoBanco::doLerSegredo(const TCampo& aCampo) const {
    return doLer(aCampo.AsString());
}

void TSegredoBanco::doRevelarSegredos(TRecordSet& aCDS, const QStringList& aCampos) const {
    // Names missing from the record set are ignored; indices are collected once for all rows.
    QList<int> indices;
    for (const QString& nome : aCampos) {
        if (TCampo* campo = aCDS.FindField(nome)) {
            indices.append(campo->Indice());
        }
    }
    if (indices.isEmpty() || aCDS.IsEmpty()) {
        return;
    }
    // The current row is remembered and restored after the walk over every row (RecNo counts from
    // 1).
    const int atual = aCDS.RecNo();
    for (int linha = 1; linha <= aCDS.RecordCount(); ++linha) {
        aCDS.MoverPara(linha);
        for (int indice : indices) {
            TCampo& campo = aCDS.Campo(indice);
            const QString valor = campo.AsString();
            if (!IsProtegido(valor)) {
                continue;
            }
            // Only values that open are edited and posted, so rows with nothing to reveal are left
            // untouched.
            const std::optional<QString> claro = doTentarLer(*this, valor);
            if (!claro) {
                continue; // kept as stored: its use raises the reason
            }
            aCDS.Edit();
            campo.DefinirValor(*claro);
            aCDS.Post();
        }
    }
    aCDS.MoverPara(atual);
}

void TSegredoBanco::doProtegerAlterados(TRecordSet& aCDS, const QStringList& aCampos) const {
    // With no row and no insert pending, there is no current row to protect.
    if (aCDS.IsEmpty() && aCDS.Estado() != TEstadoRecordSet::Insercao) {
        return;
    }
    const bool novo = aCDS.Estado() == TEstadoRecordSet::Insercao;
    for (const QString& nome : aCampos) {
        TCampo* campo = aCDS.FindField(nome);
        if (!campo) {
            continue;
        }
        const QString valor = campo->AsString();
        if (valor.isEmpty() || IsProtegido(valor)) {
            continue;
        }
        QString gravar;
        if (novo) {
            gravar = doProteger(valor, campo->Tamanho());
        } else {
            const QString armazenado = campo->ValorAntigo().toString();
            // Untouched means equal to the stored value, or the stored value is protected and
            // opens to the same text. Example: stored installation-key form revealed as "abc" and
            // left as "abc": the stored form is put back.
            const bool intocado =
                armazenado == valor || (IsProtegido(armazenado) && doTentarLer(*this, armazenado) == valor);
            if (!intocado) {
                gravar = doProteger(valor, campo->Tamanho());
            } else if (TProtecaoSegredo::IsProtegido(armazenado) && fChave && fChave->IsDisponivel()) {
                gravar = doProteger(valor, campo->Tamanho()); // the earlier machine-bound form
            } else if (armazenado != valor) {
                gravar = armazenado; // back to the stored form: not written, not logged in clear
            } else {
                continue; // a plain value of an earlier version, left as it is
            }
        }
        // Edit is started only from navigation; in insert or edit state the row already takes
        // changes.
        if (aCDS.Estado() == TEstadoRecordSet::Navegacao) {
            aCDS.Edit();
        }
        campo->DefinirValor(gravar);
    }
}
