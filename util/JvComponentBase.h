// The base of the library's non-visual components, apart from its forms so
// that units below the controls can build on it.
#pragma once

#include "platform/rtl/Classes.h"

class TJvComponent : public TComponent {
public:
    explicit TJvComponent(TComponent* AOwner) : TComponent(AOwner) {}
};
