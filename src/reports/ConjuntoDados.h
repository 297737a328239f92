#pragma once

// The named datasets a report template reads: each a list of rows over a fixed
// list of typed fields, plus the report's named variables.

#include <QString>
#include <QVariant>

#include <map>
#include <memory>
#include <vector>

enum class TTipoCampoRelatorio { Texto, Flutuante, Inteiro, DataHora, Booleano, Binario };

struct TCampoRelatorio {
    QString Nome;
    TTipoCampoRelatorio Tipo = TTipoCampoRelatorio::Texto;
    int Tamanho = 0; // characters of a text field (informative; texts are never cut)
};

class TConjuntoDados {
public:
    TConjuntoDados(QString aNome, std::vector<TCampoRelatorio> aCampos);

    const QString& Nome() const { return fNome; }
    const std::vector<TCampoRelatorio>& Campos() const { return fCampos; }
    // Index of the field (case-insensitive), -1 when there is none.
    int IndiceCampo(const QString& aCampo) const;

    void Limpar();
    // Room for aLinhas rows in all, so filling them allocates once.
    void Reservar(int aLinhas);
    // Appends a row (every field null) that Definir then fills.
    void Adicionar();
    // Sets a field of the last row. Throws EKardoException for an unknown field or
    // when there is no row.
    void Definir(const QString& aCampo, const QVariant& aValor);
    // The same by the field's index (IndiceCampo), for rows filled in a loop.
    void Definir(int aCampo, QVariant aValor);
    int Linhas() const { return static_cast<int>(fLinhas.size()); }
    // Null for a row or field out of range.
    const QVariant& Valor(int aLinha, int aCampo) const;
    QVariant Valor(int aLinha, const QString& aCampo) const;

private:
    QString fNome;
    std::vector<TCampoRelatorio> fCampos;
    std::vector<std::vector<QVariant>> fLinhas;
};

class TDadosRelatorio {
public:
    // Adds (or replaces) the dataset of that name and returns it.
    TConjuntoDados& Adicionar(const QString& aNome, std::vector<TCampoRelatorio> aCampos);
    // Case-insensitive; null when there is none.
    TConjuntoDados* Procurar(const QString& aNome);
    const TConjuntoDados* Procurar(const QString& aNome) const;
    // Throws EKardoException when there is none.
    TConjuntoDados& Conjunto(const QString& aNome);
    const TConjuntoDados& Conjunto(const QString& aNome) const;
    std::vector<QString> Nomes() const;

    // Report variables ("[PossuiNFe]" in a template); case-insensitive names.
    void DefinirVariavel(const QString& aNome, const QVariant& aValor);
    QVariant Variavel(const QString& aNome) const;
    bool PossuiVariavel(const QString& aNome) const;

private:
    std::vector<std::unique_ptr<TConjuntoDados>> fConjuntos;
    std::map<QString, QVariant> fVariaveis; // upper-case names
};
