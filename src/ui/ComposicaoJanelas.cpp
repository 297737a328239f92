/*
 * Asks the X server whether anything owns the _NET_WM_CM_S selection of the current screen, which
 * is how a compositing manager announces itself. Builds without xcb always answer true.
 */
#include "ui/ComposicaoJanelas.h"

#include <QByteArray>
#include <QGuiApplication>

#if QT_CONFIG(xcb)
#include <xcb/xcb.h>

#include <cstdlib>
#include <memory>
#endif

bool TComposicaoJanelas::IsAtiva() {
#if QT_CONFIG(xcb)
    // In an xcb build running on a non-X11 platform plugin there is no connection, so the answer
    // is true.
    const auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    xcb_connection_t* conexao = x11 ? x11->connection() : nullptr;
    if (!conexao) {
        return true;
    }
    // The screen of the display the program was started on (":0.1" is screen 1).
    char* maquina = nullptr;
    int monitor = 0;
    int tela = 0;
    // With nullptr, the display name is read from the DISPLAY environment variable. If parsing
    // fails, screen 0 is used, and the returned host string is freed either way.
    if (!xcb_parse_display(nullptr, &maquina, &monitor, &tela)) {
        tela = 0;
    }
    std::free(maquina);
    const QByteArray nome = "_NET_WM_CM_S" + QByteArray::number(tela);
    // Setting only_if_exists to 1 looks the atom up without creating it. xcb replies are malloc'd,
    // which is why std::free is the deleter.
    const std::unique_ptr<xcb_intern_atom_reply_t, decltype(&std::free)> atomo(
        xcb_intern_atom_reply(
            conexao, xcb_intern_atom(conexao, 1, static_cast<uint16_t>(nome.size()), nome.constData()),
            nullptr),
        &std::free);
    if (!atomo || atomo->atom == XCB_ATOM_NONE) {
        // Nobody ever asked for the selection's name: nobody owns it.
        return false;
    }
    const std::unique_ptr<xcb_get_selection_owner_reply_t, decltype(&std::free)> dono(
        xcb_get_selection_owner_reply(conexao, xcb_get_selection_owner(conexao, atomo->atom), nullptr),
        &std::free);
    return dono && dono->owner != XCB_NONE;
#else
    return true;
#endif
}
