// Small self-extractors for fault tests: a stub of a few hundred bytes that
// carries the pristine header record, made into a container by the real
// builder code, with the positions a test needs to aim at.
#ifndef PACKLY_TESTS_FAULTS_FAULT_CONTAINER_H
#define PACKLY_TESTS_FAULTS_FAULT_CONTAINER_H

#include <cstdint>
#include <string>
#include <vector>

struct MemberSpan {
  std::string name;
  size_t dataEnd;  // offset just after the member's data in the container
};

struct Container {
  std::string bytes;
  size_t record = 0;  // offset of the header record
  uint32_t zipStart = 0, settingsOffset = 0, endRecordOffset = 0;
  std::vector<MemberSpan> members;  // local records in file order
};

struct ContainerOptions {
  bool endCheck = true;
  std::string startupMessage;  // empty: no settings block
};

// Stored and deflated members, a folder entry and a member of more than one
// staging buffer, kept small so that every length of it can be tried.
std::string SmallArchive(void);
std::string SmallArchiveContent(const std::string& name);

// Builds in `folder` (it writes its inputs there) and returns the result.
Container BuildContainer(const std::string& folder, const std::string& zip, const ContainerOptions& options);

#endif
