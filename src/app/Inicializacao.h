#pragma once

#include "data/SessaoBanco.h"
#include "ui/Dialogos.h"
#include "ui/telas/FormularioPrincipal.h"

#include <QString>

#include <functional>
#include <memory>

class Tdm;
class TdmDados;
class TdmNFe;

// The program's composition root: creates the application-wide objects in
// their order, runs the splash and builds the main window.
class TInicializacao {
public:
    struct TOpcoes {
        std::shared_ptr<iDialogos> dialogos;            // empty: TfrmWindowsAlert
        std::function<void(int aMilisegundos)> esperar; // empty: real pauses
        QString pastaExecutavel;                        // empty: the executable's folder
        bool verificarDataInternet = true;
        bool exibirSplash = true;
    };

    explicit TInicializacao(TOpcoes aOpcoes);
    ~TInicializacao();

    // Runs the start-up. Returns the main window (not shown yet), or nullptr
    // when a fatal step failed and the program must end.
    std::unique_ptr<TfrmPrincipal> Executar();

    TSessaoBancoPtr sessao;
    std::shared_ptr<TdmDados> dmDados;
    std::unique_ptr<Tdm> dm;
    std::unique_ptr<TdmNFe> dmNFe;

    // Connects each menu entry whose screen is part of this build.
    void doRegistrarTelas(TfrmPrincipal& aPrincipal);

private:
    // The settings file next to the program, or the user's leave to create it with a new
    // embedded database there and then. False: the program ends.
    bool doVerificarArquivoConfiguracao();
    // Whether the installation filled the address the computer-date check asks (one log
    // line when it did not).
    static bool IsServicoDataConfigurado();
    // The program's database session, with this workstation's installation
    // key. A connection password protected on another computer is asked for
    // (TfrmSenhaBanco) and saved for this one; nullptr when the operator
    // leaves there. Other failures raise.
    TSessaoBancoPtr doAbrirSessao();

    TOpcoes fOpcoes;
};
