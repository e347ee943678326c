#pragma once

#include <QBluetoothUuid>
#include <QByteArray>
#include <QList>
#include <optional>
#include <vector>

// The decisions of a receipt write over Bluetooth LE, kept apart from the device so they can be checked without
// an adapter: which characteristic takes the bytes, and in what pieces.

enum class GattWriteMode { WithResponse, WithoutResponse };

// One characteristic as service discovery reports it.
struct GattCharacteristicInfo {
    QBluetoothUuid service;
    QBluetoothUuid characteristic;
    bool canWrite = false;           // Write (the printer acknowledges each piece)
    bool canWriteNoResponse = false; // Write Without Response
};

struct GattWriteTarget {
    QBluetoothUuid service;
    QBluetoothUuid characteristic;
    GattWriteMode mode = GattWriteMode::WithResponse;
    bool operator==(const GattWriteTarget&) const = default;
};

// The characteristic the receipt goes to: one of the services BLE receipt printers commonly use first (in that
// order), then any other writable one. Within a rank, Write beats Write Without Response, since its
// acknowledgements keep a small printer buffer from overflowing. The standard GATT services (device name,
// battery, firmware update, ...) are never written to. Empty when nothing suitable is writable.
std::optional<GattWriteTarget> chooseWriteCharacteristic(const std::vector<GattCharacteristicInfo>& characteristics);

// The ATT MTU assumed when the link has not negotiated one.
constexpr int defaultAttMtu = 23;

// Bytes of one write: the MTU less the 3-byte ATT header, never more than an attribute value may hold (512).
int gattChunkSize(int mtu);

// The bytes split into pieces of gattChunkSize(mtu), in order; an unknown MTU (0 or less) counts as 23.
QList<QByteArray> splitIntoChunks(const QByteArray& bytes, int mtu);
