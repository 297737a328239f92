#pragma once

// Which answer closed a message or question dialog. The values are the
// dialog's result codes (those of the Windows message boxes the program
// always used).
enum class TRespostaDialogo {
    Ok = 1,       // closed by its countdown
    Cancelar = 2, // Esc, or closed without an answer
    Sim = 6,      // the confirm button (also the one button of a message)
    Nao = 7,      // the second button of a question, or "N"
};
