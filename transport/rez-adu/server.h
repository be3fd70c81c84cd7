#pragma once
// The configuration a server accepts connections with.
#include "transport/rez-adu/builder.h"

namespace rez_adu::server {

class Server : public builder::Builder<Server> {
public:
    Server() = default;
};

}  // namespace rez_adu::server
