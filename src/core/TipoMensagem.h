#pragma once

// Kind of message shown by the alert dialog; the order is part of the contract
// (callers and stored settings use the numeric value).
enum TTipoMensagem {
    tmDanger,
    tmSuccess,
    tmWarning,
    tmInformation,
    tmQuestion,
    tmQuestionWarning,
    tmQuestionDanger,
    tmQuestionSuccess
};
