/*
 * Drops the shared remote config and hosted services configuration before each test case.
 */
#include "platform/cloud/HostedServices.h"
#include "platform/cloud/RemoteConfig.h"
#include "tests/support/CaseReset.h"

namespace {

const testsupport::CaseReset cloudReset([] {
  cloud::RemoteConfig::forgetShared();
  cloud::HostedServices::forgetConfiguration();
});

}  // namespace
