// Host libraries opened when a backend first needs them, never at start-up:
// the window system's libraries (SDL2 and what it pulls in, FreeType,
// fontconfig, libpng) cost a console run its start-up time and memory while
// it uses none of them. A backend declares its library's functions as a
// table whose members have the real functions' types (decltype of the
// prototypes in the library's headers), so a changed signature is a compile
// error; the table is filled once, all of it or nothing. Opening the host's
// libraries where they are used keeps the self-extractor one file with one
// program in it; the other way, the window front end as a shared object
// carried in the stub and loaded from memory, would split the layer in two
// along a line of exported symbols, only to defer some eighty entry points.
//
//   #define FOO_FUNCTIONS(F) F(foo_open) F(foo_close)
//   struct FooFunctions {
//     FOO_FUNCTIONS(PACKLY_HOST_FUNCTION_MEMBER)
//     template <typename R> void ResolveWith(R& r) { FOO_FUNCTIONS(PACKLY_HOST_FUNCTION_RESOLVE) }
//   };
//   FooFunctions foo;
//   bool ready = LoadHostFunctions("libfoo.so.1", &foo);
#ifndef PACKLY_PLATFORM_BASE_HOST_LIBRARY_H
#define PACKLY_PLATFORM_BASE_HOST_LIBRARY_H

#include <string>

#define PACKLY_HOST_FUNCTION_MEMBER(name) decltype(&::name) name = nullptr;
#define PACKLY_HOST_FUNCTION_RESOLVE(name) r.Take(#name, &name);

// Opens a library by its SONAME (the library stays loaded for the process)
// and looks its functions up; it remembers the first thing that failed.
class HostLibraryResolver {
 public:
  explicit HostLibraryResolver(const char* soname);
  template <typename Function>
  void Take(const char* name, Function* slot) {
    *slot = reinterpret_cast<Function>(Address(name));
  }
  // True when the library opened and every function was found.
  bool Complete() const { return failure_.empty(); }
  const std::string& Failure() const { return failure_; }

 private:
  void* Address(const char* name);

  const char* soname_;
  void* handle_ = nullptr;
  std::string failure_;
};

// What the last library that could not be loaded lacked ("libfoo.so.1:
// cannot open shared object file: ...", or "libfoo.so.1: no foo_open"), for
// the message of a run that needed it; "" while none has failed.
const std::string& HostLibraryFailure();
void NoteHostLibraryFailure(const std::string& failure);

// Fills *table from the library; false, with the table unusable and the
// reason kept for HostLibraryFailure, when the library or one of its
// functions cannot be had.
template <typename Table>
bool LoadHostFunctions(const char* soname, Table* table) {
  HostLibraryResolver resolver(soname);
  table->ResolveWith(resolver);
  if (!resolver.Complete()) NoteHostLibraryFailure(resolver.Failure());
  return resolver.Complete();
}

#endif
