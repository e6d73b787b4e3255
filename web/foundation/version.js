// The application's version, in one place: the page shows it outside the
// desktop program, the desktop program is built with it (CMakeLists.txt reads
// this line), and the newest release notes carry it (a unit test holds the
// three and package.json together).
export const APP_VERSION = "0.4.1";
