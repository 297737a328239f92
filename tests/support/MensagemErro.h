#pragma once

#include <QString>

#include <functional>

// Message of the EKardoException an action raises; "<nenhum erro>" when none.
QString mensagemDe(const std::function<void()>& aAcao);
