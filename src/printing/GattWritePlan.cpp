#include "printing/GattWritePlan.h"

#include <algorithm>
#include <array>

namespace {

QBluetoothUuid shortUuid(quint16 value) {
    return QBluetoothUuid(value);
}

// Services of BLE thermal printers and serial-over-BLE bridges, most specific first.
const std::array<QBluetoothUuid, 8>& printerServices() {
    static const std::array<QBluetoothUuid, 8> services{
        shortUuid(0x18F0),                                                      // common BLE receipt printer service
        QBluetoothUuid(QStringLiteral("e7810a71-73ae-499d-8c15-faa9aef0c3f2")), // printer data service
        QBluetoothUuid(QStringLiteral("49535343-fe7d-4ae5-8fa9-9fafd205e455")), // Microchip transparent UART
        QBluetoothUuid(QStringLiteral("6e400001-b5a3-f393-e0a9-e50e24dcca9e")), // Nordic UART
        shortUuid(0xFF00),
        shortUuid(0xFFE0), // HM-10 style serial modules
        shortUuid(0xFFF0),
        shortUuid(0xAE30),
    };
    return services;
}

// Writing receipt bytes here would rename the device, confuse the host or start a firmware update.
bool isReservedService(const QBluetoothUuid& service) {
    static const std::array<QBluetoothUuid, 6> reserved{
        shortUuid(0x1800),                                                      // Generic Access
        shortUuid(0x1801),                                                      // Generic Attribute
        shortUuid(0x180A),                                                      // Device Information
        shortUuid(0x180F),                                                      // Battery
        shortUuid(0xFE59),                                                      // Nordic secure firmware update
        QBluetoothUuid(QStringLiteral("00001530-1212-efde-1523-785feabcd123")), // Nordic legacy firmware update
    };
    return std::find(reserved.begin(), reserved.end(), service) != reserved.end();
}

} // namespace

std::optional<GattWriteTarget> chooseWriteCharacteristic(const std::vector<GattCharacteristicInfo>& characteristics) {
    const auto& known = printerServices();
    std::optional<GattWriteTarget> best;
    int bestRank = 0;
    for (const auto& c : characteristics) {
        if (isReservedService(c.service) || !(c.canWrite || c.canWriteNoResponse))
            continue;
        const auto serviceIt = std::find(known.begin(), known.end(), c.service);
        const int serviceRank = int(serviceIt - known.begin()); // known.size() for any other service
        const int rank = serviceRank * 2 + (c.canWrite ? 0 : 1);
        if (!best || rank < bestRank) {
            best = GattWriteTarget{c.service, c.characteristic,
                                   c.canWrite ? GattWriteMode::WithResponse : GattWriteMode::WithoutResponse};
            bestRank = rank;
        }
    }
    return best;
}

int gattChunkSize(int mtu) {
    constexpr int attHeader = 3;
    constexpr int maxAttributeValue = 512;
    if (mtu < defaultAttMtu)
        mtu = defaultAttMtu;
    return std::min(mtu - attHeader, maxAttributeValue);
}

QList<QByteArray> splitIntoChunks(const QByteArray& bytes, int mtu) {
    const int size = gattChunkSize(mtu);
    QList<QByteArray> chunks;
    chunks.reserve((bytes.size() + size - 1) / size);
    for (qsizetype at = 0; at < bytes.size(); at += size)
        chunks << bytes.mid(at, size);
    return chunks;
}
