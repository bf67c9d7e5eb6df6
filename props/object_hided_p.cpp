/*
 * Enabling starts a four-second wait that ends by deactivating the object; disabling it sooner
 * stops the wait.
 */
#include "props/object_hided_p.hpp"

void ObjectHided_p::onEnable() { startSequence(Delay0(), "Delay0"); }

lw::Sequence ObjectHided_p::Delay0() {
  co_await lw::wait(4.0);
  gameObject().setActive(false);
}
