#pragma once

// Where a breadcrumb comes from; its text is what the crash report shows.
enum class BreadcrumbCategory { appLifecycle, stateMachine, pipelineStage, permissionChange };

enum class BreadcrumbLevel { info, warning };
