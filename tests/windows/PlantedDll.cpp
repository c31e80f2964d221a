// A DLL put beside the smoke tests as a stand-in for one planted where an unsafe search would
// pick it up instead of the system's.
extern "C" __declspec(dllexport) int PlantedProbe() { return 1; }
