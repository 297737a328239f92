#pragma once

// Whether the display blends translucent windows. Only a compositing manager
// does that on X11 (lightweight desktops, remote sessions and Xvfb often run
// without one); Wayland, Windows and macOS always compose. A program-wide,
// stateless question, asked again each time: a compositor may start or stop
// while the program runs.
class TComposicaoJanelas {
public:
    // On X11: the selection _NET_WM_CM_S<screen> has an owner. Any other
    // platform: true.
    static bool IsAtiva();
};
