#pragma once
// The configuration a client connection is started from.
#include "transport/rez-adu/builder.h"

namespace rez_adu::client {

class Client : public builder::Builder<Client> {
public:
    Client() = default;
};

}  // namespace rez_adu::client
