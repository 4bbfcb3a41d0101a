#pragma once

// The state of one system permission as the application sees it.
enum class PermissionStatus { notDetermined, granted, denied };
