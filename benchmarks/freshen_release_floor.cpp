// The floor the release benchmark holds Freshen.exe's scan and apply to: the same required
// steps on the same files, done with the plainest Windows calls and nothing of Freshen's code.
//
//   freshen_release_floor scan FOLDER
//     hashes every file below FOLDER with CNG's SHA-256, one thread per processor;
//   freshen_release_floor apply FROM SECURE TARGET LIST
//     for every "NAME HASH" line of LIST: copies FROM\NAME into the folder SECURE while hashing
//     the bytes (one thread per processor), checks the digest against HASH, then renames the copy
//     to TARGET\NAME, replacing the file there, and resets its access list so that it takes the
//     permissions of its folder.
//     An apply must be all or nothing, so the floor does the steps that make it so, plainly:
//     before the first rename a journal naming every file is written, flushed and renamed into
//     place in a folder TARGET\floor-apply; every rename is first recorded by a line appended
//     to a record file there and flushed; each file that is replaced is first renamed into
//     that folder; at the end the journal, the record, the kept files and the folder are deleted.
//
// It prints the seconds the steps took (its own start and the reading of its arguments left
// out), the number of files it handled and the processor time its threads spent on the steps;
// exit code 0 when every step succeeded.
#include <windows.h>
#include <aclapi.h>
#include <bcrypt.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr DWORD kBlock = 64 * 1024;

struct Work {
  std::vector<std::wstring> sources;
  std::vector<std::wstring> copies;  // empty for the scan: the files are only hashed
  std::vector<std::string> digests;  // lower-case hexadecimal, filled in by the workers
  BCRYPT_ALG_HANDLE sha256 = nullptr;
  volatile LONG next = -1;
  volatile LONG failed = 0;
};

std::string Hex(const unsigned char* bytes, size_t length) {
  static const char kHex[] = "0123456789abcdef";
  std::string text;
  for (size_t i = 0; i < length; ++i) {
    text.push_back(kHex[bytes[i] >> 4]);
    text.push_back(kHex[bytes[i] & 0xF]);
  }
  return text;
}

// Reads the source (and writes the copy, when there is one) in blocks, hashing each block.
bool HashOne(Work& work, size_t i, std::vector<unsigned char>& block) {
  HANDLE source = CreateFileW(work.sources[i].c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                              FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
  if (source == INVALID_HANDLE_VALUE) return false;
  HANDLE copy = INVALID_HANDLE_VALUE;
  if (!work.copies.empty()) {
    copy = CreateFileW(work.copies[i].c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (copy == INVALID_HANDLE_VALUE) {
      CloseHandle(source);
      return false;
    }
  }
  BCRYPT_HASH_HANDLE hash = nullptr;
  bool ok = BCryptCreateHash(work.sha256, &hash, nullptr, 0, nullptr, 0, 0) == 0;
  for (DWORD read = 0; ok;) {
    ok = ReadFile(source, block.data(), kBlock, &read, nullptr) != FALSE;
    if (!ok || read == 0) break;
    DWORD written = read;
    if (copy != INVALID_HANDLE_VALUE) ok = WriteFile(copy, block.data(), read, &written, nullptr) && written == read;
    if (ok) ok = BCryptHashData(hash, block.data(), read, 0) == 0;
  }
  unsigned char digest[32];
  if (ok) ok = BCryptFinishHash(hash, digest, sizeof digest, 0) == 0;
  if (ok) work.digests[i] = Hex(digest, sizeof digest);
  if (hash) BCryptDestroyHash(hash);
  if (copy != INVALID_HANDLE_VALUE) CloseHandle(copy);
  CloseHandle(source);
  return ok;
}

DWORD WINAPI Worker(void* context) {
  Work& work = *static_cast<Work*>(context);
  std::vector<unsigned char> block(kBlock);
  for (LONG i = InterlockedIncrement(&work.next); i < static_cast<LONG>(work.sources.size());
       i = InterlockedIncrement(&work.next)) {
    if (!HashOne(work, static_cast<size_t>(i), block)) InterlockedExchange(&work.failed, 1);
  }
  return 0;
}

// Runs the work on one thread per processor, this one among them.
bool HashAll(Work& work) {
  SYSTEM_INFO system = {};
  GetSystemInfo(&system);
  work.digests.assign(work.sources.size(), std::string());
  if (BCryptOpenAlgorithmProvider(&work.sha256, BCRYPT_SHA256_ALGORITHM, nullptr, 0) != 0) return false;
  std::vector<HANDLE> threads;
  for (DWORD n = 1; n < system.dwNumberOfProcessors; ++n) {
    const HANDLE thread = CreateThread(nullptr, 0, Worker, &work, 0, nullptr);
    if (thread) threads.push_back(thread);
  }
  Worker(&work);
  for (HANDLE thread : threads) {
    WaitForSingleObject(thread, INFINITE);
    CloseHandle(thread);
  }
  BCryptCloseAlgorithmProvider(work.sha256, 0);
  return work.failed == 0;
}

void ListFiles(const std::wstring& folder, std::vector<std::wstring>& files) {
  WIN32_FIND_DATAW data = {};
  const HANDLE find = FindFirstFileW((folder + L"\\*").c_str(), &data);
  if (find == INVALID_HANDLE_VALUE) return;
  do {
    const std::wstring name = data.cFileName;
    if (name == L"." || name == L".." || (data.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT)) continue;
    if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
      ListFiles(folder + L"\\" + name, files);
    } else {
      files.push_back(folder + L"\\" + name);
    }
  } while (FindNextFileW(find, &data));
  FindClose(find);
}

double SecondsSince(const LARGE_INTEGER& start) {
  LARGE_INTEGER now = {}, frequency = {};
  QueryPerformanceCounter(&now);
  QueryPerformanceFrequency(&frequency);
  return static_cast<double>(now.QuadPart - start.QuadPart) / static_cast<double>(frequency.QuadPart);
}

// User and kernel time of all threads so far.
double ProcessorSeconds() {
  FILETIME created = {}, exited = {}, kernel = {}, user = {};
  GetProcessTimes(GetCurrentProcess(), &created, &exited, &kernel, &user);
  const auto ticks = [](const FILETIME& time) {
    return (static_cast<unsigned long long>(time.dwHighDateTime) << 32) | time.dwLowDateTime;
  };
  return static_cast<double>(ticks(kernel) + ticks(user)) / 1e7;
}

int Scan(const std::wstring& folder) {
  const double processorStart = ProcessorSeconds();
  LARGE_INTEGER start = {};
  QueryPerformanceCounter(&start);
  Work work;
  ListFiles(folder, work.sources);
  const bool ok = HashAll(work);
  const double seconds = SecondsSince(start);
  std::printf("%.6f %zu %.6f\n", seconds, work.sources.size(), ProcessorSeconds() - processorStart);
  return ok ? 0 : 1;
}

int Apply(const std::wstring& from, const std::wstring& secure, const std::wstring& target, const wchar_t* listPath) {
  std::vector<std::wstring> names;
  std::vector<std::string> hashes;
  FILE* list = _wfopen(listPath, L"r");
  if (!list) return 1;
  char name[MAX_PATH], hash[80];
  while (std::fscanf(list, "%259s %79s", name, hash) == 2) {
    names.push_back(std::wstring(name, name + std::strlen(name)));
    hashes.push_back(hash);
  }
  std::fclose(list);

  const double processorStart = ProcessorSeconds();
  LARGE_INTEGER start = {};
  QueryPerformanceCounter(&start);
  CreateDirectoryW(secure.c_str(), nullptr);
  Work work;
  for (const std::wstring& file : names) {
    work.sources.push_back(from + L"\\" + file);
    work.copies.push_back(secure + L"\\" + file);
  }
  bool ok = HashAll(work);
  for (size_t i = 0; ok && i < names.size(); ++i) ok = work.digests[i] == hashes[i];
  const std::wstring applyFolder = target + L"\\floor-apply";
  const std::wstring journal = applyFolder + L"\\journal.txt";
  const std::wstring recordPath = applyFolder + L"\\moves.txt";
  std::vector<bool> existed(names.size());
  HANDLE record = INVALID_HANDLE_VALUE;
  // One line per rename, flushed before the rename is made.
  const auto recordMove = [&](const char* kind, size_t i) {
    const std::string line = std::string(kind) + " " + std::to_string(i) + "\n";
    DWORD written = 0;
    return WriteFile(record, line.data(), static_cast<DWORD>(line.size()), &written, nullptr) &&
           FlushFileBuffers(record);
  };
  if (ok) {
    CreateDirectoryW(applyFolder.c_str(), nullptr);
    record = CreateFileW(recordPath.c_str(), FILE_APPEND_DATA, FILE_SHARE_READ, nullptr, CREATE_ALWAYS,
                         FILE_ATTRIBUTE_NORMAL, nullptr);
    ok = record != INVALID_HANDLE_VALUE;
    std::string text;
    for (size_t i = 0; i < names.size(); ++i) {
      existed[i] = GetFileAttributesW((target + L"\\" + names[i]).c_str()) != INVALID_FILE_ATTRIBUTES;
      text += std::string(names[i].begin(), names[i].end()) + " " + std::to_string(i) + (existed[i] ? " 1\n" : " 0\n");
    }
    const std::wstring draft = applyFolder + L"\\journal.new";
    const HANDLE file = CreateFileW(draft.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    DWORD written = 0;
    ok = ok && file != INVALID_HANDLE_VALUE &&
         WriteFile(file, text.data(), static_cast<DWORD>(text.size()), &written, nullptr) &&
         FlushFileBuffers(file);
    if (file != INVALID_HANDLE_VALUE) CloseHandle(file);
    ok = ok && MoveFileExW(draft.c_str(), journal.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH);
  }
  size_t installed = 0;
  for (size_t i = 0; ok && i < names.size(); ++i) {
    const std::wstring installedPath = target + L"\\" + names[i];
    const std::wstring aside = applyFolder + L"\\" + std::to_wstring(i);
    if ((existed[i] && (!recordMove("aside", i) || !MoveFileExW(installedPath.c_str(), aside.c_str(), 0))) ||
        !recordMove("install", i) ||
        !MoveFileExW(work.copies[i].c_str(), installedPath.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_COPY_ALLOWED)) {
      ok = false;
      break;
    }
    alignas(DWORD) unsigned char aclBuffer[8] = {};
    auto* acl = reinterpret_cast<PACL>(aclBuffer);
    InitializeAcl(acl, sizeof aclBuffer, ACL_REVISION);
    std::wstring path = installedPath;
    SetNamedSecurityInfoW(path.data(), SE_FILE_OBJECT, DACL_SECURITY_INFORMATION | UNPROTECTED_DACL_SECURITY_INFORMATION,
                          nullptr, nullptr, acl, nullptr);
    ++installed;
  }
  if (record != INVALID_HANDLE_VALUE) CloseHandle(record);
  if (ok) {
    ok = DeleteFileW(journal.c_str()) != FALSE;
    DeleteFileW(recordPath.c_str());
    for (size_t i = 0; i < names.size(); ++i) {
      if (existed[i]) DeleteFileW((applyFolder + L"\\" + std::to_wstring(i)).c_str());
    }
    RemoveDirectoryW(applyFolder.c_str());
  }
  const double seconds = SecondsSince(start);
  std::printf("%.6f %zu %.6f\n", seconds, installed, ProcessorSeconds() - processorStart);
  return ok ? 0 : 1;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  if (argc == 3 && std::wstring(argv[1]) == L"scan") return Scan(argv[2]);
  if (argc == 6 && std::wstring(argv[1]) == L"apply") return Apply(argv[2], argv[3], argv[4], argv[5]);
  std::fprintf(stderr, "usage: freshen_release_floor scan FOLDER | apply FROM SECURE TARGET LIST\n");
  return 2;
}
