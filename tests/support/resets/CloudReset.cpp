#include "platform/cloud/HostedServices.h"
#include "tests/support/CaseReset.h"

namespace {

const testsupport::CaseReset cloudReset([] { cloud::HostedServices::forgetConfiguration(); });

}  // namespace
