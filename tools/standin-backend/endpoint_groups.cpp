#include "standin.h"

namespace standin {

EndpointGroup runtime_endpoints();

std::vector<EndpointGroup> endpoint_groups() { return {runtime_endpoints()}; }

}  // namespace standin
