#pragma once
// How much a book may make the engine and its libraries inflate, allocate and walk. A book's
// structures are counted before any library parses them; one beyond its budget is refused (a single
// object beyond the object budget only reads as none). Every budget sits far above real books: the
// reason is given beside each.
#include <cstddef>
#include <cstdint>

inline constexpr std::uint64_t kCHMMiB = 1024 * 1024;

// One object inflated. Real pages stay below 20 MiB (a whole dictionary in one page) and images and
// media below 100 MiB. Reading one costs a few times its size (library buffer, copy, prepared page).
inline constexpr std::uint64_t kCHMMaxObjectLength = 128 * kCHMMiB;
// Every object of a book inflated together: the largest real books (picture books, reference works)
// hold a few hundred MiB, and shops refuse uploads past 2 GiB.
inline constexpr std::uint64_t kCHMMaxBookLength = 2048 * kCHMMiB;
// Entries of an EPUB's archive: real books hold a few thousand (a comic of 1 000 pages about 2 000);
// 65 535 is the most a plain (non-ZIP64) directory can count.
inline constexpr std::uint64_t kCHMMaxArchiveEntries = 65535;

// An EPUB's package file (and its container file): real ones are below 1 MiB, about 150 bytes per
// manifest item.
inline constexpr std::uint64_t kCHMMaxPackageFileLength = 8 * kCHMMiB;
// Manifest items: real books list a few thousand files; libepub looks every spine item up in the
// manifest from the front, so manifest × spine is the cost of opening.
inline constexpr std::size_t kCHMMaxManifestItems = 20000;
// Spine items: real books have a few hundred pages, comics and split dictionaries a few thousand.
inline constexpr std::size_t kCHMMaxSpineItems = 10000;
// An EPUB's navigation map file: real ones are below 2 MiB, about 200 bytes per point.
inline constexpr std::uint64_t kCHMMaxNavigationFileLength = 8 * kCHMMiB;
// Navigation points: the largest real maps have a few thousand.
inline constexpr std::size_t kCHMMaxNavigationPoints = 20000;
// libepub bubble-sorts the points by play order: steps are passes × points, about 40 ns each. Real
// maps are in play order already (one pass); a few hundred points out of place sort in a few million.
inline constexpr std::uint64_t kCHMMaxNavigationSortSteps = 10'000'000;
// libepub finds each spine item by walking the manifest from its front: steps are the positions
// found, summed, about 12 ns each. Real books (manifest in spine order, a few thousand pages with as
// many images between them) take below 20 million.
inline constexpr std::uint64_t kCHMMaxSpineLookupSteps = 50'000'000;
// What libepub reads whole while opening a book (mimetype, container, package, navigation map and
// every spine page): real books stay below 100 MiB of XHTML.
inline constexpr std::uint64_t kCHMMaxOpeningReadLength = 512 * kCHMMiB;

// A CHM's contents file: the largest real ones (references of 50 000 topics) are about 10 MiB.
inline constexpr std::uint64_t kCHMMaxContentsFileLength = 32 * kCHMMiB;
// Entries of a CHM's contents file: real references stay below 100 000.
inline constexpr std::size_t kCHMMaxContentsItems = 200000;
