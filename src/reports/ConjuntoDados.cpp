/*
 * Stores report data in memory. TConjuntoDados keeps a fixed field list and rows of QVariant with
 * one slot per field, filled by Adicionar and then Definir on the last row. TDadosRelatorio owns
 * the datasets in the order they were added, plus a map of variables. Field, dataset and variable
 * names all match without regard to case.
 */
#include "reports/ConjuntoDados.h"

#include "core/Erro.h"

#include <algorithm>

TConjuntoDados::TConjuntoDados(QString aNome, std::vector<TCampoRelatorio> aCampos)
    : fNome(std::move(aNome)), fCampos(std::move(aCampos)) {}

int TConjuntoDados::IndiceCampo(const QString& aCampo) const {
    // A linear scan; with two fields of the same name the first one wins.
    for (size_t i = 0; i < fCampos.size(); ++i) {
        if (fCampos[i].Nome.compare(aCampo, Qt::CaseInsensitive) == 0) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

void TConjuntoDados::Limpar() {
    fLinhas.clear();
}

void TConjuntoDados::Reservar(int aLinhas) {
    // A negative count reserves nothing.
    fLinhas.reserve(static_cast<size_t>(std::max(0, aLinhas)));
}

void TConjuntoDados::Adicionar() {
    // The new row has one null QVariant per field, so Valor on a field never set reads null.
    fLinhas.emplace_back(fCampos.size());
}

void TConjuntoDados::Definir(const QString& aCampo, const QVariant& aValor) {
    const int indice = IndiceCampo(aCampo);
    if (indice < 0) {
        throw EKardoException(
            QStringLiteral("Erro [DADOS DO RELATÓRIO]: o conjunto \"%1\" não tem o campo \"%2\".")
                .arg(fNome, aCampo));
    }
    if (fLinhas.empty()) {
        throw EKardoException(
            QStringLiteral("Erro [DADOS DO RELATÓRIO]: o conjunto \"%1\" não tem linha para o campo \"%2\".")
                .arg(fNome, aCampo));
    }
    // Only the last row can be written; earlier rows are fixed once another row is added.
    fLinhas.back()[static_cast<size_t>(indice)] = aValor;
}

void TConjuntoDados::Definir(int aCampo, QVariant aValor) {
    // The message counts fields from 1, so a bad index 0 would be reported as field 1.
    if (aCampo < 0 || aCampo >= static_cast<int>(fCampos.size())) {
        throw EKardoException(
            QStringLiteral("Erro [DADOS DO RELATÓRIO]: o conjunto \"%1\" não tem o campo de número %2.")
                .arg(fNome)
                .arg(aCampo + 1));
    }
    if (fLinhas.empty()) {
        throw EKardoException(
            QStringLiteral("Erro [DADOS DO RELATÓRIO]: o conjunto \"%1\" não tem linha para o campo \"%2\".")
                .arg(fNome, fCampos[static_cast<size_t>(aCampo)].Nome));
    }
    fLinhas.back()[static_cast<size_t>(aCampo)] = std::move(aValor);
}

const QVariant& TConjuntoDados::Valor(int aLinha, int aCampo) const {
    if (aLinha < 0 || aLinha >= Linhas() || aCampo < 0 || aCampo >= static_cast<int>(fCampos.size())) {
        // A function-local static, so the reference handed back for a miss stays valid after the
        // call.
        static const QVariant nulo;
        return nulo;
    }
    return fLinhas[static_cast<size_t>(aLinha)][static_cast<size_t>(aCampo)];
}

QVariant TConjuntoDados::Valor(int aLinha, const QString& aCampo) const {
    // An unknown name gives index -1, which the range check above turns into null.
    return Valor(aLinha, IndiceCampo(aCampo));
}

TConjuntoDados& TDadosRelatorio::Adicionar(const QString& aNome, std::vector<TCampoRelatorio> aCampos) {
    auto novo = std::make_unique<TConjuntoDados>(aNome, std::move(aCampos));
    for (auto& conjunto : fConjuntos) {
        if (conjunto->Nome().compare(aNome, Qt::CaseInsensitive) == 0) {
            // The dataset is replaced in its place, keeping the order Nomes returns; the old
            // object is destroyed here, so references to it from earlier calls must not be used
            // afterwards.
            conjunto = std::move(novo);
            return *conjunto;
        }
    }
    fConjuntos.push_back(std::move(novo));
    return *fConjuntos.back();
}

TConjuntoDados* TDadosRelatorio::Procurar(const QString& aNome) {
    // The non-const forms reuse the const search and cast the constness away; the datasets
    // themselves are held non-const.
    return const_cast<TConjuntoDados*>(std::as_const(*this).Procurar(aNome));
}

const TConjuntoDados* TDadosRelatorio::Procurar(const QString& aNome) const {
    auto it = std::find_if(fConjuntos.begin(), fConjuntos.end(), [&](const auto& conjunto) {
        return conjunto->Nome().compare(aNome, Qt::CaseInsensitive) == 0;
    });
    return it == fConjuntos.end() ? nullptr : it->get();
}

TConjuntoDados& TDadosRelatorio::Conjunto(const QString& aNome) {
    return const_cast<TConjuntoDados&>(std::as_const(*this).Conjunto(aNome));
}

const TConjuntoDados& TDadosRelatorio::Conjunto(const QString& aNome) const {
    const TConjuntoDados* conjunto = Procurar(aNome);
    if (conjunto == nullptr) {
        throw EKardoException(
            QStringLiteral("Erro [DADOS DO RELATÓRIO]: não existe o conjunto \"%1\".").arg(aNome));
    }
    return *conjunto;
}

std::vector<QString> TDadosRelatorio::Nomes() const {
    std::vector<QString> nomes;
    nomes.reserve(fConjuntos.size());
    for (const auto& conjunto : fConjuntos) {
        nomes.push_back(conjunto->Nome());
    }
    return nomes;
}

void TDadosRelatorio::DefinirVariavel(const QString& aNome, const QVariant& aValor) {
    // Names are stored upper-cased, so "PossuiNFe" and "POSSUINFE" set the same variable.
    fVariaveis[aNome.toUpper()] = aValor;
}

QVariant TDadosRelatorio::Variavel(const QString& aNome) const {
    auto it = fVariaveis.find(aNome.toUpper());
    // A missing variable reads as a null QVariant, the same as one set to null; PossuiVariavel
    // tells the two apart.
    return it == fVariaveis.end() ? QVariant() : it->second;
}

bool TDadosRelatorio::PossuiVariavel(const QString& aNome) const {
    return fVariaveis.count(aNome.toUpper()) > 0;
}
