// The version this build of the test-only app says it is, set by the build.
extern const char kTestAppVersion[];
const char kTestAppVersion[] = TOVLANE_TEST_APP_VERSION;
