#pragma once

namespace efi {

// Keeps whatever lies behind a PCI bridge from writing to memory that the kernel is about to own.
// A failure is reported and passed over.
void stop_pci_bridge_dma();

} // namespace efi
