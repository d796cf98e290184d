// The _vellox extension module: initialisation, the four entry functions and
// the mapping of core errors onto Python exceptions.

#include <atomic>
#include <mutex>
#include <new>
#include <optional>
#include <span>
#include <string>

#include "vellox_python/binding.hpp"
#include "vellox_python/classes.hpp"
#include "vellox_validation/validation/pipeline.hpp"

namespace vellox::python {
namespace {

// ------------------------------------------------------------ exceptions

enum class ExceptionKind { Validation, Parse, SafetyLimit, Profile };

// Pairs the attribute name set on the module with the dotted name given to PyErr_NewException;
// exception_specs is indexed by ExceptionKind, so its order must match the enum's order.
struct ExceptionSpec {
  const char* attribute;
  const char* qualified_name;
};
constexpr ExceptionSpec exception_specs[] = {
    {"ValidationError", "_vellox.ValidationError"},
    {"ParseError", "_vellox.ParseError"},
    {"SafetyLimitError", "_vellox.SafetyLimitError"},
    {"ProfileError", "_vellox.ProfileError"},
};

// One cached type per ExceptionKind, filled lazily by exception_type and never released.
std::atomic<PyObject*> exception_types[4];
std::mutex exception_mutex;

// Created once per process and kept for its life; a failure to create one is
// fatal, as for any exception type an extension cannot do without.
PyObject* exception_type(ExceptionKind kind) {
  auto index = static_cast<std::size_t>(kind);
  // Fast path: this acquire load pairs with the release store below, so a non-null pointer is
  // always a fully created type.
  if (PyObject* t = exception_types[index].load(std::memory_order_acquire)) return t;
  std::lock_guard<std::mutex> lock(exception_mutex);
  // Checked again under the lock because another thread may have created the type between the
  // first load and taking the lock.
  if (PyObject* t = exception_types[index].load(std::memory_order_relaxed)) return t;
  // ValidationError derives from Exception, and the other three kinds derive from ValidationError,
  // so catching ValidationError also catches ParseError, SafetyLimitError and ProfileError.
  PyObject* base = kind == ExceptionKind::Validation ? PyExc_Exception : exception_type(ExceptionKind::Validation);
  PyObject* t = PyErr_NewException(exception_specs[index].qualified_name, base, nullptr);
  if (!t) Py_FatalError("Failed to initialize new exception type.");
  exception_types[index].store(t, std::memory_order_release);
  return t;
}

// ------------------------------------------------------------ arguments

// The three parameters of every entry function: the first positional or by
// keyword, the other two keyword-only.
struct Arguments {
  PyObject* first = nullptr;
  PyObject* profile = nullptr;
  PyObject* limits = nullptr;
};

// Follows the vectorcall layout: positional values come first in args, then one value for each
// name in kwnames, in the same order. Fills out with borrowed pointers; on false a TypeError is
// set. Example: validate_pdf("a.pdf", path="b.pdf") sets first from the positional value, then
// finds that slot taken and reports multiple values for 'path'.
bool parse_arguments(const char* function, const char* first_name, PyObject* const* args, Py_ssize_t nargs,
                     PyObject* kwnames, Arguments& out) {
  // PyVectorcall_NARGS strips the offset flag bit that callers may set in nargs.
  Py_ssize_t positional = PyVectorcall_NARGS(nargs);
  if (positional > 1) {
    PyErr_Format(PyExc_TypeError, "%s() takes 1 positional argument but %zd were given", function, positional);
    return false;
  }
  if (positional == 1) out.first = args[0];
  Py_ssize_t keywords = kwnames ? PyTuple_GET_SIZE(kwnames) : 0;
  for (Py_ssize_t i = 0; i < keywords; ++i) {
    PyObject* key = PyTuple_GET_ITEM(kwnames, i);
    PyObject* value = args[positional + i];
    PyObject** slot = nullptr;
    const char* name = nullptr;
    if (PyUnicode_CompareWithASCIIString(key, first_name) == 0) {
      slot = &out.first;
      name = first_name;
    } else if (PyUnicode_CompareWithASCIIString(key, "profile") == 0) {
      slot = &out.profile;
      name = "profile";
    } else if (PyUnicode_CompareWithASCIIString(key, "limits") == 0) {
      slot = &out.limits;
      name = "limits";
    } else {
      PyErr_Format(PyExc_TypeError, "%s() got an unexpected keyword argument '%S'", function, key);
      return false;
    }
    if (*slot) {
      PyErr_Format(PyExc_TypeError, "%s() got multiple values for argument '%s'", function, name);
      return false;
    }
    *slot = value;
  }
  // profile and limits may stay null; the later steps treat null the same as None.
  if (!out.first) {
    PyErr_Format(PyExc_TypeError, "%s() missing 1 required positional argument: '%s'", function, first_name);
    return false;
  }
  return true;
}

// os.fspath(path), which must give a str, encoded with the file-system
// encoding.
bool extract_path(PyObject* value, std::string& out) {
  // PyOS_FSPath can return bytes for bytes paths; those fail the str check and get the same
  // TypeError as unsupported types.
  Ref fspath = Ref::steal(PyOS_FSPath(value));
  if (!fspath || !PyUnicode_Check(fspath.get())) {
    // Drops any error PyOS_FSPath set, so the raised message names the 'path' argument instead.
    PyErr_Clear();
    PyErr_Format(PyExc_TypeError, "argument 'path': expected str or os.PathLike object, not %.200s",
                 Py_TYPE(value)->tp_name);
    return false;
  }
  Ref encoded = Ref::steal(PyUnicode_EncodeFSDefault(fspath.get()));
  if (!encoded) {
    prefix_argument_error("path");
    return false;
  }
  out.assign(PyBytes_AS_STRING(encoded.get()), static_cast<std::size_t>(PyBytes_GET_SIZE(encoded.get())));
  return true;
}

// Only bytes and its subclasses pass; bytearray and memoryview are rejected, so the buffer cannot
// change while the GIL is released.
bool extract_data(PyObject* value) {
  if (PyBytes_Check(value)) return true;
  PyErr_Format(PyExc_TypeError, "argument 'data': expected bytes, not %.200s", Py_TYPE(value)->tp_name);
  return false;
}

bool extract_limits(PyObject* value, SafetyLimits& out) {
  // A missing or None argument leaves out at its default limits.
  if (!value || value == Py_None) return true;
  if (!is_safety_limits(value)) {
    // An error already set by the type check is kept rather than replaced with the TypeError.
    if (!PyErr_Occurred()) {
      PyErr_Format(PyExc_TypeError, "argument 'limits': expected SafetyLimits, not %.200s", Py_TYPE(value)->tp_name);
    }
    return false;
  }
  return read_safety_limits(value, out);
}

// None, a str, or a member of vellox._enums.ValidationProfile.
bool convert_profile(PyObject* value, std::optional<ValidationProfile>& out) {
  if (!value || value == Py_None) return true;
  // The enum module is imported before the value's type is examined, so even a plain string fails
  // if vellox._enums cannot be imported.
  Ref module_name = Ref::steal(PyUnicode_FromString("vellox._enums"));
  if (!module_name) return false;
  Ref module = Ref::steal(PyImport_Import(module_name.get()));
  if (!module) return false;
  Ref profile_class = Ref::steal(PyObject_GetAttrString(module.get(), "ValidationProfile"));
  if (!profile_class) return false;

  Ref text;
  if (PyUnicode_Check(value)) {
    text = Ref::borrow(value);
  } else {
    int is_member = PyObject_IsInstance(value, profile_class.get());
    if (is_member < 0) return false;
    if (!is_member) {
      PyErr_SetString(PyExc_TypeError, "profile must be a ValidationProfile, a string, or None");
      return false;
    }
    // A member is converted through its value attribute, which must be a str; that string then
    // goes through the same from_str lookup as a str argument.
    text = Ref::steal(PyObject_GetAttrString(value, "value"));
    if (!text) return false;
    if (!PyUnicode_Check(text.get())) {
      PyErr_Format(PyExc_TypeError, "argument 'profile': expected the member's value to be str, not %.200s",
                   Py_TYPE(text.get())->tp_name);
      return false;
    }
  }
  Py_ssize_t size = 0;
  const char* utf8 = PyUnicode_AsUTF8AndSize(text.get(), &size);
  if (!utf8) return false;
  auto parsed = ValidationProfile::from_str(std::string_view(utf8, static_cast<std::size_t>(size)));
  if (!parsed) {
    // An unrecognised name, whether given as a str or as a member's value, raises ValueError
    // quoting the text.
    PyErr_Format(PyExc_ValueError, "unknown validation profile: %U", text.get());
    return false;
  }
  out = *parsed;
  return true;
}

// ------------------------------------------------------------ errors

void raise_error(const ValidationError& error) {
  // File-read errors map onto the built-in OSError family, using FileNotFoundError when the file
  // is missing. Every other error maps by kind, and any kind other than Profile or SafetyLimit
  // becomes ParseError.
  if (error.variant() == ValidationError::Variant::InputIo) {
    PyObject* type = error.io().is_not_found() ? PyExc_FileNotFoundError : PyExc_OSError;
    Ref message = Ref::steal(to_str(error.io().to_string()));
    if (message) PyErr_SetObject(type, message.get());
    return;
  }
  PyObject* type = nullptr;
  switch (error.kind()) {
    case ValidationErrorKind::Profile: type = exception_type(ExceptionKind::Profile); break;
    case ValidationErrorKind::SafetyLimit: type = exception_type(ExceptionKind::SafetyLimit); break;
    default: type = exception_type(ExceptionKind::Parse); break;
  }
  Ref message = Ref::steal(to_str(error.to_string()));
  if (message) PyErr_SetObject(type, message.get());
}

// ------------------------------------------------------------ calls

enum class Input { Path, Bytes };
enum class Answer { Report, Compliance };

// On return from run_detached exactly one of report, compliance, error or out_of_memory is set.
struct CallOutcome {
  std::optional<ValidationReport> report;
  std::optional<ComplianceResult> compliance;
  std::optional<ValidationError> error;
  bool out_of_memory = false;
};

// Runs while the GIL is released, so it touches no Python objects and reads only path, data and
// options. For path input the file is read within options.limits, and data is rebound to the
// buffer held by file, which lives until the function returns. Report mode validates exhaustively
// and records path as the report's source. Compliance mode uses the lazy validator and keeps only
// its result.
CallOutcome run_detached(Input input, Answer answer, const std::string& path, std::span<const std::uint8_t> data,
                         const ValidationOptions& options) {
  CallOutcome outcome;
  try {
    FileBytes file;
    if (input == Input::Path) {
      auto read = read_file(path, options.limits);
      if (!read) {
        outcome.error = std::move(read.error());
        return outcome;
      }
      file = std::move(*read);
      data = file;
    }
    if (answer == Answer::Report) {
      auto report = validate_bytes_with_mode(data, options.profile, options, ValidationMode::Exhaustive);
      if (!report) {
        outcome.error = std::move(report.error());
      } else {
        outcome.report = input == Input::Path ? std::move(*report).with_source(path) : std::move(*report);
      }
    } else {
      auto result = validate_bytes_lazy(data, options.profile, options);
      if (!result) {
        outcome.error = std::move(result.error());
      } else {
        outcome.compliance = *result;
      }
    }
  } catch (const std::bad_alloc&) {
    // Discards any fields already filled, so out_of_memory is the only thing entry sees.
    outcome = CallOutcome{};
    outcome.out_of_memory = true;
  }
  return outcome;
}

PyObject* entry(const char* function, Input input, Answer answer, PyObject* const* args, Py_ssize_t nargs,
                PyObject* kwnames) {
  Arguments arguments;
  // The first parameter is named path or data to match the input kind, and that name also appears
  // in the error messages.
  if (!parse_arguments(function, input == Input::Path ? "path" : "data", args, nargs, kwnames, arguments)) {
    return nullptr;
  }
  std::string path;
  // For bytes input the path string stays empty; the bytes are read from the object below.
  if (input == Input::Path ? !extract_path(arguments.first, path) : !extract_data(arguments.first)) return nullptr;
  ValidationOptions options;
  // The first argument is checked, then limits, then profile, so a call with several bad arguments
  // reports the earliest one.
  if (!extract_limits(arguments.limits, options.limits)) return nullptr;
  if (!convert_profile(arguments.profile, options.profile)) return nullptr;

  // The bytes object stays referenced (and immutable) for the whole call.
  Ref data_owner = Ref::borrow(input == Input::Bytes ? arguments.first : nullptr);
  // For path input data stays empty here, and run_detached fills it from the file.
  std::span<const std::uint8_t> data;
  if (data_owner) {
    data = std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(PyBytes_AS_STRING(data_owner.get())),
                                         static_cast<std::size_t>(PyBytes_GET_SIZE(data_owner.get())));
  }

  // The GIL is released for the whole validation, and Python state is touched again only after it
  // is restored.
  PyThreadState* thread = PyEval_SaveThread();
  CallOutcome outcome = run_detached(input, answer, path, data, options);
  PyEval_RestoreThread(thread);

  // PyErr_NoMemory sets MemoryError and returns null.
  if (outcome.out_of_memory) return PyErr_NoMemory();
  if (outcome.error) {
    raise_error(*outcome.error);
    return nullptr;
  }
  // In compliance mode with no error, compliance is always set, so the dereference holds.
  if (answer == Answer::Compliance) return PyBool_FromLong(outcome.compliance->is_compliant);
  return wrap_report(std::move(*outcome.report));
}

PyObject* validate_pdf(PyObject*, PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames) {
  return entry("validate_pdf", Input::Path, Answer::Report, args, nargs, kwnames);
}
PyObject* validate_pdf_bytes(PyObject*, PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames) {
  return entry("validate_pdf_bytes", Input::Bytes, Answer::Report, args, nargs, kwnames);
}
PyObject* is_pdf_compliant(PyObject*, PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames) {
  return entry("is_pdf_compliant", Input::Path, Answer::Compliance, args, nargs, kwnames);
}
PyObject* is_pdf_compliant_bytes(PyObject*, PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames) {
  return entry("is_pdf_compliant_bytes", Input::Bytes, Answer::Compliance, args, nargs, kwnames);
}

// Each fastcall function is cast through a plain function-pointer type to fit the PyCFunction
// field, and METH_FASTCALL | METH_KEYWORDS tells Python its real signature. The
// "name(...)\n--\n\n" docstrings give each function the text signature that introspection shows.
PyMethodDef function_defs[] = {
    {"is_pdf_compliant", reinterpret_cast<PyCFunction>(reinterpret_cast<void (*)()>(is_pdf_compliant)),
     METH_FASTCALL | METH_KEYWORDS, "is_pdf_compliant(path, *, profile=None, limits=None)\n--\n\n"},
    {"is_pdf_compliant_bytes", reinterpret_cast<PyCFunction>(reinterpret_cast<void (*)()>(is_pdf_compliant_bytes)),
     METH_FASTCALL | METH_KEYWORDS, "is_pdf_compliant_bytes(data, *, profile=None, limits=None)\n--\n\n"},
    {"validate_pdf", reinterpret_cast<PyCFunction>(reinterpret_cast<void (*)()>(validate_pdf)),
     METH_FASTCALL | METH_KEYWORDS, "validate_pdf(path, *, profile=None, limits=None)\n--\n\n"},
    {"validate_pdf_bytes", reinterpret_cast<PyCFunction>(reinterpret_cast<void (*)()>(validate_pdf_bytes)),
     METH_FASTCALL | METH_KEYWORDS, "validate_pdf_bytes(data, *, profile=None, limits=None)\n--\n\n"},
};

// ------------------------------------------------------------ module

// Appends `name` to the module's __all__ (creating it) and sets the attribute.
int add_export(PyObject* module, const char* name, PyObject* value) {
  // PyDict_GetItemString returns a borrowed reference. A newly created list stays alive after its
  // Ref is released because the module dict holds it.
  PyObject* dict = PyModule_GetDict(module);
  PyObject* all = PyDict_GetItemString(dict, "__all__");
  if (!all) {
    Ref list = Ref::steal(PyList_New(0));
    if (!list || PyDict_SetItemString(dict, "__all__", list.get()) < 0) return -1;
    all = list.get();
  }
  Ref text = Ref::steal(PyUnicode_FromString(name));
  // If __all__ already exists and is not a list, PyList_Append fails and the export stops with an
  // error.
  if (!text || PyList_Append(all, text.get()) < 0) return -1;
  // PyModule_AddObjectRef adds its own reference, so callers keep ownership of value.
  return PyModule_AddObjectRef(module, name, value);
}

int module_exec(PyObject* module) {
  if (!PyModule_Check(module)) {
    PyErr_SetString(PyExc_TypeError, "expected a module object");
    return -1;
  }
  // Runs in ExceptionKind order, so ValidationError is created before the subclasses that use it
  // as their base.
  for (std::size_t i = 0; i < 4; ++i) {
    if (add_export(module, exception_specs[i].attribute, exception_type(static_cast<ExceptionKind>(i))) < 0) return -1;
  }
  struct ClassExport {
    const char* name;
    PyObject* (*type)();
  };
  const ClassExport classes[] = {
      {"SafetyLimits", safety_limits_type},
      {"PdfObjectId", pdf_object_id_type},
      {"ValidationFailure", validation_failure_type},
      {"ValidationCounts", validation_counts_type},
      {"ValidationCheckCounts", validation_check_counts_type},
      {"PdfDocument", pdf_document_type},
      {"ValidationReport", validation_report_type},
  };
  for (const auto& c : classes) {
    // Each class getter returns a borrowed reference, or null with an error set, which fails the
    // whole exec.
    PyObject* type = c.type();
    if (!type || add_export(module, c.name, type) < 0) return -1;
  }
  Ref module_name = Ref::steal(PyModule_GetNameObject(module));
  if (!module_name) return -1;
  for (auto& def : function_defs) {
    // Functions get no self and take the module's name as __module__; the new reference is dropped
    // once add_export holds its own.
    Ref function = Ref::steal(PyCFunction_NewEx(&def, nullptr, module_name.get()));
    if (!function || add_export(module, def.ml_name, function.get()) < 0) return -1;
  }
  return 0;
}

// Multi-phase initialisation runs module_exec on each new module object; where the interpreter
// defines Py_mod_gil, the module declares that it can run without the GIL.
PyModuleDef_Slot module_slots[] = {
    {Py_mod_exec, reinterpret_cast<void*>(module_exec)},
#ifdef Py_mod_gil
    {Py_mod_gil, Py_MOD_GIL_NOT_USED},
#endif
    {0, nullptr},
};

// m_size 0 means no per-module state; the exception types and classes are kept per process
// instead.
PyModuleDef module_def = {
    PyModuleDef_HEAD_INIT, "_vellox", "", 0, nullptr, module_slots, nullptr, nullptr, nullptr,
};

}  // namespace
}  // namespace vellox::python

// Hands Python the definition, and the import system then builds the module and runs its exec
// slot.
PyMODINIT_FUNC PyInit__vellox(void) { return PyModuleDef_Init(&vellox::python::module_def); }
