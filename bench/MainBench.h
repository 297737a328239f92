#pragma once

#include <functional>

// Work a benchmark program does once the application object exists (aAntes)
// and before it goes (aDepois): a static object of this type registers it.
struct TPreparoBench {
    TPreparoBench(std::function<void()> aAntes, std::function<void()> aDepois);
};
