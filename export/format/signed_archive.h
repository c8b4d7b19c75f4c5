#pragma once

#include <cryptopp/cryptlib.h>
#include <cryptopp/rsa.h>

#include <functional>

#include "common/status.h"
#include "format/archive_writer.h"
#include "format/file_set.h"

// Writes the entries of an archive, in its record order.
using ArchiveEntries = std::function<Status(ArchiveWriter& archive)>;

// The signed container of the archive that `entries` writes, made in memory:
// the archive is signed as it is compressed, and the container's header goes
// into room left before it, so the archive is neither read twice nor copied.
// Fails as `entries`, the ArchiveWriter or ContainerSigner::Header do.
Result<Bytes> ArchiveAndSign(const ArchiveEntries& entries, const CryptoPP::InvertibleRSAFunction& key,
                             CryptoPP::RandomNumberGenerator& random, unsigned workers = 0);
