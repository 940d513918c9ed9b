// SPDX-License-Identifier: Apache-2.0
#pragma once

namespace vesikon {

// Whether the command line asks for the headless service (--serve).
bool asksToServe(int argc, char** argv);

// vesikon-read --serve [--port N]: the desk's local service without a
// window, for a kiosk or a server desk. It follows the settings of the
// program folder (section "Entegrasyon"; /v1/scan scans from the "Default
// Scanner"), stores what it reads in the register as the window does, and
// runs until SIGINT or SIGTERM, then ends cleanly with 0. With --port 0 it
// takes any free port. Exit codes: 1 wrong arguments, 3 the service or the
// OCR engine could not start.
int runServeTool(int argc, char** argv);

} // namespace vesikon
