/*
 * Checks how the stub stops DMA behind PCI bridges, using fake devices that record their command
 * register. Drivers are disconnected first, and only then is bus mastering switched off in the
 * bridges.
 */
#include "efi/pci.h"

#include "tests/host/devices.h"

namespace {

constexpr uint16_t bridge = 0x0604, vga = 0x0300, other_display = 0x0380, network = 0x0200;

TEST(Pci, DisconnectsWhatIsBehindABridgeAndThenStopsTheBridges)
{
    const fake_firmware uefi;
    // Bit 2 of the command, value 4, is bus mastering: 0x0107 becomes 0x0103 and the other bits
    // survive.
    const fake_pci_device root_bridge(0, bridge, 0x0107), idle_bridge(0, bridge, 3),
        root_device(0, network, 7);
    const fake_pci_device inner_bridge(1, bridge, 7), console(2, vga, 7),
        display(2, other_display, 7);
    efi::stop_pci_bridge_dma();

    // The VGA device is spared, although it too sits behind a bridge.
    EXPECT_THAT(uefi.disconnected, testing::ElementsAre(inner_bridge.handle, display.handle));
    EXPECT_THAT((std::array{root_bridge.command, idle_bridge.command, root_device.command,
                            inner_bridge.command, console.command, display.command}),
                testing::ElementsAre(0x0103, 3, 7, 3, 7, 7));
    const std::vector from_first_write(std::ranges::find(uefi.calls, "Pci.Write"),
                                       uefi.calls.end());
    // Two writes for three bridges: the idle one has the bit clear already and is not written.
    EXPECT_EQ(std::ranges::count(from_first_write, "Pci.Write"), 2);
    EXPECT_EQ(std::ranges::count(from_first_write, "DisconnectController"), 0);
}

TEST(Pci, GoesOnAfterAFailedWriteAndIsSilentWithoutDevices)
{
    fake_firmware uefi;
    efi::stop_pci_bridge_dma();
    EXPECT_EQ(uefi.log(), "");

    const fake_pci_device first(0, bridge, 7), second(0, bridge, 7);
    uefi.failing["Pci.Write"] = injected_error;
    efi::stop_pci_bridge_dma();
    const std::string failure = error("Failed to disable PCI busmastering");
    // Two errors show that the second bridge is still tried after the first fails.
    EXPECT_EQ(uefi.log(), failure + failure);
}

} // namespace
