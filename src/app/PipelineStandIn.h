#pragma once

#include "app/RecordingSessionHandle.h"
#include "app/RunServices.h"

// Stand-ins for the recording session and the run's services while this build does not carry
// them: every session start and every stage fails at once with a capture error that says so.
namespace PipelineStandIn {
RecordingSessionFactory sessionFactory();
RunServices runServices();
} // namespace PipelineStandIn
