// Lv2Peer where there is no LV2 host (the Windows build): never loaded, and
// the benchmark's peer rows say why.
#include "Lv2Peer.h"

struct Lv2Peer::Host
{
};

Lv2Peer::Lv2Peer (const std::string& uri, double, int, const std::map<std::string, float>&)
    : failure ("no LV2 host in this build (lilv is Linux only): " + uri + " not timed")
{
}

Lv2Peer::~Lv2Peer() = default;

bool Lv2Peer::isLoaded() const { return false; }

const std::string& Lv2Peer::whyNot() const { return failure; }

void Lv2Peer::process (const float*, const float*, int) {}

const float* Lv2Peer::lastOutput (int) const { return nullptr; }
