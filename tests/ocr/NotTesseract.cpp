// SPDX-License-Identifier: Apache-2.0
// A shared library that is not Tesseract: it has the version entry point
// and nothing else, as a wrong library named in the settings would.
extern "C" __attribute__((visibility("default"))) const char* TessVersion()
{
    return "0.0";
}
