// Includes the one header this probe is built for.
#include LANEWISE_PROBE
