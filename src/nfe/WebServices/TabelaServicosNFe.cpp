/*
 * Parses an INI-style service table into sections of ordered key/value pairs and answers URL
 * lookups for a model, state and environment. The constructor fills fSecoes once; every later call
 * is const and only reads that map. Localizar builds the section name, picks the best versioned
 * key there with doValorServico, and takes the SOAP namespace and action from auxiliary sections
 * that section names. It follows "Usar" redirections until a URL turns up, and throws on a missing
 * section, a dead end or a loop. The text comes from a file on disk or from the embedded resource.
 */
#include "nfe/WebServices/TabelaServicosNFe.h"

#include "core/Erro.h"

#include <QFile>
#include <QFileInfo>
#include <QSet>

#include <cmath>

namespace {

// Versions compared in hundredths, so "4.00" is never above 4.0.
int doCentesimos(double aVersao) {
    // lround keeps a value such as 3.9999999 at 400 instead of truncating it to 399.
    return static_cast<int>(std::lround(aVersao * 100));
}

QString doAspas(const QString& aTexto) {
    return QLatin1Char('"') + aTexto + QLatin1Char('"');
}

} // namespace

// Each BOM character is removed, and trimming drops a trailing '\r'. Lines starting with ';' or
// '#' are skipped, as are keys before any section and lines with no '=' or with '=' first. Only
// the first '=' splits a line, so a value may contain '='. A repeated section header appends to
// the same list, and duplicate keys are all kept.
TTabelaServicosNFe::TTabelaServicosNFe(const QString& aTexto, QString aNome) : fNome(std::move(aNome)) {
    QString secao;
    const QStringList linhas = QString(aTexto).remove(QChar(0xFEFF)).split(QLatin1Char('\n'));
    for (const QString& bruta : linhas) {
        const QString linha = bruta.trimmed();
        if (linha.isEmpty() || linha.startsWith(QLatin1Char(';')) || linha.startsWith(QLatin1Char('#'))) {
            continue;
        }
        if (linha.startsWith(QLatin1Char('[')) && linha.endsWith(QLatin1Char(']'))) {
            secao = linha.mid(1, linha.size() - 2).trimmed().toLower();
            fSecoes[secao]; // a section without keys still exists
            continue;
        }
        const qsizetype igual = linha.indexOf(QLatin1Char('='));
        if (igual <= 0 || secao.isEmpty()) {
            continue;
        }
        fSecoes[secao].append({linha.left(igual).trimmed().toUpper(), linha.mid(igual + 1).trimmed()});
    }
}

const TTabelaServicosNFe::TChaves* TTabelaServicosNFe::doSecao(const QString& aSecao) const {
    const auto it = fSecoes.constFind(aSecao.toLower());
    return it == fSecoes.constEnd() ? nullptr : &it.value();
}

bool TTabelaServicosNFe::ExisteSecao(const QString& aSecao) const {
    return doSecao(aSecao) != nullptr;
}

// Returns the first key in file order that matches, even when its value is empty.
QString TTabelaServicosNFe::Valor(const QString& aSecao, const QString& aChave) const {
    const TChaves* chaves = doSecao(aSecao);
    if (!chaves) {
        return {};
    }
    const QString chave = aChave.toUpper();
    for (const auto& [nome, valor] : *chaves) {
        if (nome == chave) {
            return valor;
        }
    }
    return {};
}

// Keys with empty values are ignored, and an exact "SERVICO_x.xx" key wins at once. Otherwise the
// highest numeric suffix not above aVersao is taken, and the bare key is the last resort. Example:
// keys _3.10 and _4.00 with a request for 4.5 have no "_4.50", so 4.00 is chosen and aVersao
// becomes 4.0. An exact or bare match leaves aVersao as it was.
QString TTabelaServicosNFe::doValorServico(const TChaves& aChaves, const QString& aServico,
                                           double& aVersao) const {
    const QString prefixo = aServico.toUpper() + QLatin1Char('_');
    const QString exata = prefixo + QString::number(aVersao, 'f', 2);
    const QString bare = aServico.toUpper();
    QString melhor;
    int versaoMelhor = -1;
    QString semVersao;
    for (const auto& [nome, valor] : aChaves) {
        if (valor.isEmpty()) {
            continue;
        }
        if (nome == exata) {
            return valor;
        }
        if (nome == bare) {
            semVersao = valor;
        } else if (nome.startsWith(prefixo)) {
            bool ok = false;
            const double v = nome.mid(prefixo.size()).toDouble(&ok);
            const int c = doCentesimos(v);
            if (ok && c <= doCentesimos(aVersao) && c > versaoMelhor) {
                versaoMelhor = c;
                melhor = valor;
            }
        }
    }
    if (!melhor.isEmpty()) {
        aVersao = versaoMelhor / 100.0;
        return melhor;
    }
    return semVersao;
}

// With model "NFe", UF "SP" and production, the first section is "NFe_SP_P"; any other environment
// uses the suffix "H". The auxiliary lookups use the requested version, not the one found. Servico
// and SoapAction set in an earlier section stay in r unless a later section overwrites them.
TServicoLocalizado TTabelaServicosNFe::Localizar(const QString& aModelo, const QString& aUF,
                                                 TMotorTipoAmbiente aAmbiente, const QString& aServico,
                                                 double aVersao) const {
    if (aModelo.trimmed().isEmpty()) {
        throw EKardoException(QStringLiteral("ModeloDFe não pode ser vazio"));
    }
    if (aUF.trimmed().isEmpty()) {
        throw EKardoException(QStringLiteral("UF não pode ser vazia"));
    }
    TServicoLocalizado r;
    QString secao = aModelo.trimmed() + QLatin1Char('_') + aUF.trimmed() + QLatin1Char('_') +
                    (aAmbiente == TMotorTipoAmbiente::taProducao ? QLatin1Char('P') : QLatin1Char('H'));
    QSet<QString> visitadas;
    for (;;) {
        visitadas.insert(secao.toLower());
        const TChaves* chaves = doSecao(secao);
        if (chaves) {
            double versao = aVersao;
            r.URL = doValorServico(*chaves, aServico, versao);
            r.Versao = versao;
            // SOAP namespace and action from the auxiliary sections the section names.
            const QString wsdl = Valor(secao, QStringLiteral("WSDL"));
            if (const TChaves* aux = wsdl.isEmpty() ? nullptr : doSecao(wsdl)) {
                double v = aVersao;
                r.Servico = doValorServico(*aux, aServico, v);
            }
            const QString acao = Valor(secao, QStringLiteral("SoapAction"));
            if (const TChaves* aux = acao.isEmpty() ? nullptr : doSecao(acao)) {
                double v = aVersao;
                r.SoapAction = doValorServico(*aux, aServico, v);
            }
        }
        if (!r.URL.isEmpty()) {
            return r;
        }
        // A missing section throws, whether it is the first one or the target of a redirection.
        if (!chaves) {
            throw EKardoException(QStringLiteral("Sessão %1, não encontrada no arquivo %2")
                                      .arg(doAspas(secao), doAspas(fNome)));
        }
        const QString usar = Valor(secao, QStringLiteral("Usar"));
        if (usar.isEmpty()) {
            throw EKardoException(
                QStringLiteral("URL para o serviço %1 não encontrada na sessão %2 no arquivo %3")
                    .arg(doAspas(aServico), doAspas(secao), doAspas(fNome)));
        }
        // Example: if A says Usar=B and B says Usar=A, the loop throws before visiting A again.
        if (visitadas.contains(usar.toLower())) {
            throw EKardoException(
                QStringLiteral("Redirecionamento circular detectado: Sessão %1 no arquivo %2")
                    .arg(doAspas(usar), doAspas(fNome)));
        }
        secao = usar;
    }
}

// Throws when the resource is not compiled into the program.
QString doTextoTabelaServicosEmbutida() {
    QFile recurso(QStringLiteral(":/nfe/MotorNFeServicos.ini"));
    if (!recurso.open(QIODevice::ReadOnly)) {
        throw EKardoException(QStringLiteral("Tabela de serviços da NF-e não embutida no programa."));
    }
    return QString::fromUtf8(recurso.readAll());
}

// An empty path or one that is not a regular file falls back to the embedded table. A file that
// exists but cannot be opened throws instead. Either text is decoded as UTF-8.
QString doTextoTabelaServicos(const QString& aArquivo) {
    if (aArquivo.isEmpty() || !QFileInfo(aArquivo).isFile()) {
        return doTextoTabelaServicosEmbutida();
    }
    QFile arquivo(aArquivo);
    if (!arquivo.open(QIODevice::ReadOnly)) {
        throw EKardoException(QStringLiteral("Não foi possível ler a tabela de serviços %1: %2")
                                  .arg(aArquivo, arquivo.errorString()));
    }
    return QString::fromUtf8(arquivo.readAll());
}
