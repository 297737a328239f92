#pragma once

#include <QString>

namespace kardosim {

// The service address table (the format of "MotorNFeServicos.ini") that sends
// every state and authorizer, in both environments, to the simulator at aUrlBase.
QString doTabelaServicos(const QString& aUrlBase);

} // namespace kardosim
