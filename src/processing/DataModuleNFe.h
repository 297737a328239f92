#pragma once

// The NF-e engine's data module: holds the engine component and fills its
// settings from the current issuer before every operation. Created at start-up
// after the principal data module; the engine joins it as it is built.
class TdmNFe {
public:
    TdmNFe() = default;
    TdmNFe(const TdmNFe&) = delete;
    TdmNFe& operator=(const TdmNFe&) = delete;
};
