/*
 * Defines the Python types the module exposes. Each instance holds a Python header, a BorrowFlag
 * and a C++ payload that make_instance builds in place and dealloc destroys. Getters read the
 * payload under a shared borrow, while the SafetyLimits setter converts first and only then takes
 * an exclusive borrow. Each type is built lazily by a CachedType and reused, report getters build
 * new child objects on every access, and enum fields go through vellox._enums.
 */
#include "vellox_python/classes.hpp"

#include <concepts>
#include <mutex>
#include <new>
#include <string>

#include "vellox_validation/validation/json.hpp"
#include "vellox_validation/core/text.hpp"

namespace vellox::python {
namespace {

// ------------------------------------------------------------ helpers

// Calls vellox._enums.<attribute>(value). The module is imported on every
// call (it is not cached here); any failure propagates.
PyObject* python_enum_value(const char* attribute, std::string_view value) {
  // Each step returns null with the Python error left set, and the Refs release whatever was
  // already obtained.
  Ref name = Ref::steal(PyUnicode_FromString("vellox._enums"));
  if (!name) return nullptr;
  Ref module = Ref::steal(PyImport_Import(name.get()));
  if (!module) return nullptr;
  Ref cls = Ref::steal(PyObject_GetAttrString(module.get(), attribute));
  if (!cls) return nullptr;
  Ref text = Ref::steal(PyUnicode_FromStringAndSize(value.data(), static_cast<Py_ssize_t>(value.size())));
  if (!text) return nullptr;
  // Returns a new reference, for example the FailureCategory member for a category's serialized
  // name, or null if the call raises.
  return PyObject_CallOneArg(cls.get(), text.get());
}

const char* bool_word(bool value) { return value ? "true" : "false"; }

// A heap type built once from its spec; later calls return the same object.
class CachedType {
 public:
  // Double-checked: the acquire load is the fast path, and the second load under the mutex catches
  // a type another thread built while this one waited. Nothing is stored on failure, so a later
  // call tries again. The pointer handed out is borrowed from the cache and must not be released
  // by callers.
  PyObject* get(PyType_Spec& spec, int (*after)(PyObject*) = nullptr) {
    if (PyObject* t = type_.load(std::memory_order_acquire)) return t;
    std::lock_guard<std::mutex> lock(mutex_);
    if (PyObject* t = type_.load(std::memory_order_relaxed)) return t;
    PyObject* t = PyType_FromSpec(&spec);
    if (!t) return nullptr;
    // A failing hook drops the new type, so no half-initialised type is cached.
    if (after && after(t) < 0) {
      Py_DECREF(t);
      return nullptr;
    }
    type_.store(t, std::memory_order_release);  // kept for the life of the process
    return t;
  }

 private:
  std::atomic<PyObject*> type_{nullptr};
  std::mutex mutex_;
};

// Allocates an instance of `type` and constructs its C++ payload in place.
template <class Object, class... Args>
PyObject* make_instance(PyObject* type, Args&&... args) {
  // tp_alloc gives raw storage; the borrow flag and then the value are placement-constructed on
  // it, the reverse of dealloc's order.
  auto* cls = reinterpret_cast<PyTypeObject*>(type);
  PyObject* self = cls->tp_alloc(cls, 0);
  if (!self) return nullptr;
  auto* object = reinterpret_cast<Object*>(self);
  try {
    new (&object->borrow) BorrowFlag();
    new (&object->value) decltype(object->value)(std::forward<Args>(args)...);
  } catch (const std::bad_alloc&) {
    // The payload is not constructed: free the raw object directly.
    cls->tp_free(self);
    Py_DECREF(type);  // tp_alloc took a reference to the heap type
    return PyErr_NoMemory();
  }
  return self;
}

template <class Object>
void dealloc(PyObject* self) {
  // The type is read before tp_free because self is gone afterwards; each instance holds a
  // reference to its heap type, released last.
  PyTypeObject* type = Py_TYPE(self);
  auto* object = reinterpret_cast<Object*>(self);
  using Value = decltype(object->value);
  // The payload is destroyed before the borrow flag, reversing make_instance.
  object->value.~Value();
  object->borrow.~BorrowFlag();
  type->tp_free(self);
  Py_DECREF(type);
}

// PyObject_HEAD comes first, so a PyObject* of these types casts to the instance and back; borrow
// and value are built by make_instance, not by Python.
template <class Value>
struct Instance {
  PyObject_HEAD
  BorrowFlag borrow;
  Value value;
};

// Runs `read` on the payload under a shared borrow.
template <class Object, class Read>
PyObject* with_shared(PyObject* self, Read read) {
  // A conflicting exclusive borrow leaves RuntimeError set and returns null; otherwise the borrow
  // is held until `read` has built its result.
  auto* object = reinterpret_cast<Object*>(self);
  SharedBorrow borrow(object->borrow);
  if (!borrow) return nullptr;
  return read(object->value);
}

// Python values of the payload fields the views expose.
PyObject* to_python(bool value) { return PyBool_FromLong(value); }
PyObject* to_python(const std::string& value) { return to_str(value); }
// Covers std::size_t and the other unsigned fields; bool fields still take the bool overload,
// since an exact non-template match wins over the template.
template <std::unsigned_integral T>
PyObject* to_python(T value) {
  return PyLong_FromUnsignedLongLong(value);
}

// A getter that reads one field of the payload under a shared borrow.
template <class Object, auto Member>
PyObject* field(PyObject* self, void*) {
  // Member is a pointer to data member, so each table entry gets its own getter instance; the
  // closure argument is unused.
  return with_shared<Object>(self, [](const auto& value) { return to_python(value.*Member); });
}

// ------------------------------------------------------------ PdfObjectId

using ObjectIdObject = Instance<PdfObjectId>;

PyObject* object_id_new(PdfObjectId id) {
  // Null with the error set when the type can't be built.
  PyObject* type = pdf_object_id_type();
  return type ? make_instance<ObjectIdObject>(type, id) : nullptr;
}

PyObject* object_id_repr(PyObject* self) {
  return with_shared<ObjectIdObject>(self, [](const PdfObjectId& id) {
    // Both parts are cast to unsigned long to match %lu.
    return PyUnicode_FromFormat("PdfObjectId(%lu, %lu)", static_cast<unsigned long>(id.object_number),
                                static_cast<unsigned long>(id.generation));
  });
}
// Identities compare and hash by value.
PyObject* object_id_richcompare(PyObject* a, PyObject* b, int op) {
  PyObject* type = pdf_object_id_type();
  // Only b's type is checked, since a is the instance whose slot Python called. Any other right
  // operand gives NotImplemented, so comparing with an int or tuple falls back to Python's default
  // handling.
  if (!type || !PyObject_TypeCheck(b, reinterpret_cast<PyTypeObject*>(type))) Py_RETURN_NOTIMPLEMENTED;
  PdfObjectId left = reinterpret_cast<ObjectIdObject*>(a)->value;
  PdfObjectId right = reinterpret_cast<ObjectIdObject*>(b)->value;
  // Needs PdfObjectId to support all six comparison operators.
  Py_RETURN_RICHCOMPARE(left, right, op);
}
Py_hash_t object_id_hash(PyObject* self) {
  PdfObjectId id = reinterpret_cast<ObjectIdObject*>(self)->value;
  // Object 7 generation 0 hashes to 7 << 16 = 458752; generations above 0xFFFF share bits with the
  // number, which only adds collisions, and equal ids always hash equal.
  Py_hash_t h = static_cast<Py_hash_t>((static_cast<std::uint64_t>(id.object_number) << 16) | id.generation);
  // -1 marks an error from a hash slot, so it becomes -2.
  return h == -1 ? -2 : h;
}

// No setters, so every attribute is read-only.
PyGetSetDef object_id_getset[] = {
    {"object_number", field<ObjectIdObject, &PdfObjectId::object_number>, nullptr, nullptr, nullptr},
    {"generation", field<ObjectIdObject, &PdfObjectId::generation>, nullptr, nullptr, nullptr},
    {nullptr, nullptr, nullptr, nullptr, nullptr},
};
PyType_Slot object_id_slots[] = {
    {Py_tp_dealloc, reinterpret_cast<void*>(dealloc<ObjectIdObject>)},
    {Py_tp_repr, reinterpret_cast<void*>(object_id_repr)},
    {Py_tp_richcompare, reinterpret_cast<void*>(object_id_richcompare)},
    {Py_tp_hash, reinterpret_cast<void*>(object_id_hash)},
    {Py_tp_getset, object_id_getset},
    {0, nullptr},
};
// Python code can't call this type; instances come only from object_id_new.
PyType_Spec object_id_spec = {"_vellox.PdfObjectId", sizeof(ObjectIdObject), 0,
                              Py_TPFLAGS_DEFAULT | Py_TPFLAGS_DISALLOW_INSTANTIATION, object_id_slots};

// None for an absent id, otherwise a new PdfObjectId object.
PyObject* optional_object_id(const std::optional<PdfObjectId>& id) {
  if (!id) Py_RETURN_NONE;
  return object_id_new(*id);
}

// ------------------------------------------------------------ ValidationFailure

using FailureObject = Instance<ValidationFailure>;

PyObject* failure_object_id(PyObject* self, void*) {
  return with_shared<FailureObject>(self, [](const ValidationFailure& f) { return optional_object_id(f.object_id); });
}
PyObject* failure_category(PyObject* self, void*) {
  return with_shared<FailureObject>(self, [](const ValidationFailure& f) {
    // The getter returns a vellox._enums.FailureCategory built from the serialized name, while the
    // repr shows the display form.
    return python_enum_value("FailureCategory", to_serialized(f.category));
  });
}
PyObject* failure_repr(PyObject* self) {
  return with_shared<FailureObject>(self, [](const ValidationFailure& f) {
    std::string text = "ValidationFailure(rule_id=" + quoted(f.rule_id) + ", category=" +
                       std::string(to_display(f.category)) + ", message=" + quoted(f.message) + ")";
    return to_str(text);
  });
}

PyGetSetDef failure_getset[] = {
    {"rule_id", field<FailureObject, &ValidationFailure::rule_id>, nullptr, nullptr, nullptr},
    {"message", field<FailureObject, &ValidationFailure::message>, nullptr, nullptr, nullptr},
    {"object_id", failure_object_id, nullptr, nullptr, nullptr},
    {"category", failure_category, nullptr, nullptr, nullptr},
    {nullptr, nullptr, nullptr, nullptr, nullptr},
};
PyType_Slot failure_slots[] = {
    {Py_tp_dealloc, reinterpret_cast<void*>(dealloc<FailureObject>)},
    {Py_tp_repr, reinterpret_cast<void*>(failure_repr)},
    {Py_tp_getset, failure_getset},
    {0, nullptr},
};
PyType_Spec failure_spec = {"_vellox.ValidationFailure", sizeof(FailureObject), 0,
                            Py_TPFLAGS_DEFAULT | Py_TPFLAGS_DISALLOW_INSTANTIATION, failure_slots};

// ------------------------------------------------------------ counts

using CountsObject = Instance<ValidationCounts>;

PyObject* counts_repr(PyObject* self) {
  return with_shared<CountsObject>(self, [](const ValidationCounts& c) {
    return PyUnicode_FromFormat("ValidationCounts(total=%zu, passed=%zu, failed=%zu)", c.total, c.passed, c.failed);
  });
}
PyGetSetDef counts_getset[] = {
    {"total", field<CountsObject, &ValidationCounts::total>, nullptr, nullptr, nullptr},
    {"passed", field<CountsObject, &ValidationCounts::passed>, nullptr, nullptr, nullptr},
    {"failed", field<CountsObject, &ValidationCounts::failed>, nullptr, nullptr, nullptr},
    {nullptr, nullptr, nullptr, nullptr, nullptr},
};
PyType_Slot counts_slots[] = {
    {Py_tp_dealloc, reinterpret_cast<void*>(dealloc<CountsObject>)},
    {Py_tp_repr, reinterpret_cast<void*>(counts_repr)},
    {Py_tp_getset, counts_getset},
    {0, nullptr},
};
PyType_Spec counts_spec = {"_vellox.ValidationCounts", sizeof(CountsObject), 0,
                           Py_TPFLAGS_DEFAULT | Py_TPFLAGS_DISALLOW_INSTANTIATION, counts_slots};

using CheckCountsObject = Instance<ValidationCheckCounts>;

PyObject* check_counts_repr(PyObject* self) {
  return with_shared<CheckCountsObject>(self, [](const ValidationCheckCounts& c) {
    return PyUnicode_FromFormat("ValidationCheckCounts(failed=%zu)", c.failed);
  });
}
PyGetSetDef check_counts_getset[] = {
    {"failed", field<CheckCountsObject, &ValidationCheckCounts::failed>, nullptr, nullptr, nullptr},
    {nullptr, nullptr, nullptr, nullptr, nullptr},
};
PyType_Slot check_counts_slots[] = {
    {Py_tp_dealloc, reinterpret_cast<void*>(dealloc<CheckCountsObject>)},
    {Py_tp_repr, reinterpret_cast<void*>(check_counts_repr)},
    {Py_tp_getset, check_counts_getset},
    {0, nullptr},
};
PyType_Spec check_counts_spec = {"_vellox.ValidationCheckCounts", sizeof(CheckCountsObject), 0,
                                 Py_TPFLAGS_DEFAULT | Py_TPFLAGS_DISALLOW_INSTANTIATION, check_counts_slots};

// ------------------------------------------------------------ PdfDocument

// The projection of the normalised document that Python sees.
struct DocumentView {
  // Filled from the report's document each time the document getter is read; the view is a copy,
  // with no link back to the report.
  std::string version;
  bool encrypted = false;
  std::size_t page_count = 0;
  std::size_t object_count = 0;
};
using DocumentObject = Instance<DocumentView>;

PyObject* document_repr(PyObject* self) {
  return with_shared<DocumentObject>(self, [](const DocumentView& d) {
    std::string text = "PdfDocument(version=" + quoted(d.version) + ", encrypted=" + bool_word(d.encrypted) +
                       ", page_count=" + std::to_string(d.page_count) +
                       ", object_count=" + std::to_string(d.object_count) + ")";
    return to_str(text);
  });
}
PyGetSetDef document_getset[] = {
    {"version", field<DocumentObject, &DocumentView::version>, nullptr, nullptr, nullptr},
    {"encrypted", field<DocumentObject, &DocumentView::encrypted>, nullptr, nullptr, nullptr},
    {"page_count", field<DocumentObject, &DocumentView::page_count>, nullptr, nullptr, nullptr},
    {"object_count", field<DocumentObject, &DocumentView::object_count>, nullptr, nullptr, nullptr},
    {nullptr, nullptr, nullptr, nullptr, nullptr},
};
PyType_Slot document_slots[] = {
    {Py_tp_dealloc, reinterpret_cast<void*>(dealloc<DocumentObject>)},
    {Py_tp_repr, reinterpret_cast<void*>(document_repr)},
    {Py_tp_getset, document_getset},
    {0, nullptr},
};
PyType_Spec document_spec = {"_vellox.PdfDocument", sizeof(DocumentObject), 0,
                             Py_TPFLAGS_DEFAULT | Py_TPFLAGS_DISALLOW_INSTANTIATION, document_slots};

// ------------------------------------------------------------ ValidationReport

using ReportObject = Instance<ValidationReport>;

PyObject* report_source(PyObject* self, void*) {
  return with_shared<ReportObject>(self, [](const ValidationReport& r) -> PyObject* {
    // An absent source reads as None.
    if (!r.source) Py_RETURN_NONE;
    return to_str(*r.source);
  });
}
PyObject* report_profile(PyObject* self, void*) {
  // The profile goes through vellox._enums.ValidationProfile by its string name.
  return with_shared<ReportObject>(
      self, [](const ValidationReport& r) { return python_enum_value("ValidationProfile", r.profile.as_str()); });
}
PyObject* report_rules(PyObject* self, void*) {
  return with_shared<ReportObject>(self, [](const ValidationReport& r) -> PyObject* {
    PyObject* type = validation_counts_type();
    // Each access makes a new counts object holding a copy of the report's counts, so two reads
    // give equal but distinct objects.
    return type ? make_instance<CountsObject>(type, r.rules) : nullptr;
  });
}
PyObject* report_checks(PyObject* self, void*) {
  return with_shared<ReportObject>(self, [](const ValidationReport& r) -> PyObject* {
    PyObject* type = validation_check_counts_type();
    return type ? make_instance<CheckCountsObject>(type, r.checks) : nullptr;
  });
}
PyObject* report_document(PyObject* self, void*) {
  return with_shared<ReportObject>(self, [](const ValidationReport& r) -> PyObject* {
    PyObject* type = pdf_document_type();
    if (!type) return nullptr;
    // Like the counts, each read builds a new view from the current report values.
    return make_instance<DocumentObject>(
        type, DocumentView{r.document.version, r.document.encrypted, r.document.page_count, r.document.object_count});
  });
}
PyObject* report_failures(PyObject* self, void*) {
  return with_shared<ReportObject>(self, [](const ValidationReport& r) -> PyObject* {
    PyObject* type = validation_failure_type();
    if (!type) return nullptr;
    // PyList_SET_ITEM takes ownership of each new instance. If one fails, returning null drops the
    // list, and slots not yet filled are still null, which list deallocation skips.
    Ref list = Ref::steal(PyList_New(static_cast<Py_ssize_t>(r.failures.size())));
    if (!list) return nullptr;
    for (std::size_t i = 0; i < r.failures.size(); ++i) {
      PyObject* item = make_instance<FailureObject>(type, r.failures[i]);
      if (!item) return nullptr;
      PyList_SET_ITEM(list.get(), static_cast<Py_ssize_t>(i), item);
    }
    // Ownership of the filled list passes to the caller.
    return list.release();
  });
}
PyObject* report_to_json(PyObject* self, PyObject*) {
  // METH_NOARGS: the second parameter is always null.
  return with_shared<ReportObject>(self, [](const ValidationReport& r) { return to_str(to_json(json_report(r))); });
}
PyObject* report_str(PyObject* self) {
  // str() gives the full to_string text of the report, while repr below gives only profile,
  // compliance and failure count.
  return with_shared<ReportObject>(self, [](const ValidationReport& r) { return to_str(to_string(r)); });
}
PyObject* report_repr(PyObject* self) {
  return with_shared<ReportObject>(self, [](const ValidationReport& r) {
    std::string text = "ValidationReport(profile=" + quoted(r.profile.as_str()) +
                       ", is_compliant=" + bool_word(r.is_compliant) +
                       ", failures=" + std::to_string(r.failures.size()) + ")";
    return to_str(text);
  });
}

PyGetSetDef report_getset[] = {
    {"source", report_source, nullptr, nullptr, nullptr},
    {"profile", report_profile, nullptr, nullptr, nullptr},
    {"is_compliant", field<ReportObject, &ValidationReport::is_compliant>, nullptr, nullptr, nullptr},
    {"rules", report_rules, nullptr, nullptr, nullptr},
    {"checks", report_checks, nullptr, nullptr, nullptr},
    {"document", report_document, nullptr, nullptr, nullptr},
    {"failures", report_failures, nullptr, nullptr, nullptr},
    {nullptr, nullptr, nullptr, nullptr, nullptr},
};
// The signature line ending in `--` lets inspect show to_json's signature.
PyMethodDef report_methods[] = {
    {"to_json", report_to_json, METH_NOARGS, "to_json($self)\n--\n\n"},
    {nullptr, nullptr, 0, nullptr},
};
PyType_Slot report_slots[] = {
    {Py_tp_dealloc, reinterpret_cast<void*>(dealloc<ReportObject>)},
    {Py_tp_repr, reinterpret_cast<void*>(report_repr)},
    {Py_tp_str, reinterpret_cast<void*>(report_str)},
    {Py_tp_getset, report_getset},
    {Py_tp_methods, report_methods},
    {0, nullptr},
};
PyType_Spec report_spec = {"_vellox.ValidationReport", sizeof(ReportObject), 0,
                           Py_TPFLAGS_DEFAULT | Py_TPFLAGS_DISALLOW_INSTANTIATION, report_slots};

// ------------------------------------------------------------ SafetyLimits

using LimitsObject = Instance<SafetyLimits>;

// One row per configurable limit: the keyword and attribute name, the class constant holding the
// default, the member it maps to, and that default.
struct LimitField {
  const char* name;
  const char* constant;
  std::uint64_t SafetyLimits::*member;
  std::uint64_t default_value;
};

// In the order of the constructor's keywords and the repr.
constexpr LimitField limit_fields[] = {
    {"max_input_size", "DEFAULT_MAX_INPUT_SIZE", &SafetyLimits::max_input_size, SafetyLimits::default_max_input_size},
    {"max_decoded_stream_size", "DEFAULT_MAX_DECODED_STREAM_SIZE", &SafetyLimits::max_decoded_stream_size,
     SafetyLimits::default_max_decoded_stream_size},
    {"max_total_decoded_content_size", "DEFAULT_MAX_TOTAL_DECODED_CONTENT_SIZE",
     &SafetyLimits::max_total_decoded_content_size, SafetyLimits::default_max_total_decoded_content_size},
    {"max_form_invocations", "DEFAULT_MAX_FORM_INVOCATIONS", &SafetyLimits::max_form_invocations,
     SafetyLimits::default_max_form_invocations},
    {"max_object_count", "DEFAULT_MAX_OBJECT_COUNT", &SafetyLimits::max_object_count,
     SafetyLimits::default_max_object_count},
    {"max_reference_depth", "DEFAULT_MAX_REFERENCE_DEPTH", &SafetyLimits::max_reference_depth,
     SafetyLimits::default_max_reference_depth},
    {"max_xref_revisions", "DEFAULT_MAX_XREF_REVISIONS", &SafetyLimits::max_xref_revisions,
     SafetyLimits::default_max_xref_revisions},
    {"max_table_span", "DEFAULT_MAX_TABLE_SPAN", &SafetyLimits::max_table_span, SafetyLimits::default_max_table_span},
    {"max_table_grid_rows", "DEFAULT_MAX_TABLE_GRID_ROWS", &SafetyLimits::max_table_grid_rows,
     SafetyLimits::default_max_table_grid_rows},
    {"max_table_grid_columns", "DEFAULT_MAX_TABLE_GRID_COLUMNS", &SafetyLimits::max_table_grid_columns,
     SafetyLimits::default_max_table_grid_columns},
    {"max_table_grid_cells", "DEFAULT_MAX_TABLE_GRID_CELLS", &SafetyLimits::max_table_grid_cells,
     SafetyLimits::default_max_table_grid_cells},
    {"max_unicode_cmap_mappings", "DEFAULT_MAX_UNICODE_CMAP_MAPPINGS", &SafetyLimits::max_unicode_cmap_mappings,
     SafetyLimits::default_max_unicode_cmap_mappings},
};
// Twelve rows; limits_getset is sized from this plus one sentinel.
constexpr std::size_t limit_field_count = sizeof(limit_fields) / sizeof(limit_fields[0]);

PyObject* limits_new(PyTypeObject* type, PyObject* args, PyObject* kwargs) {
  // Only keywords are accepted; SafetyLimits(1) raises TypeError naming the positional count.
  if (args && PyTuple_GET_SIZE(args) > 0) {
    PyErr_Format(PyExc_TypeError, "SafetyLimits() takes 0 positional arguments but %zd were given",
                 PyTuple_GET_SIZE(args));
    return nullptr;
  }
  // Starts from the defaults, so omitted keywords keep them.
  SafetyLimits limits;
  if (kwargs) {
    PyObject* key = nullptr;
    PyObject* value = nullptr;
    Py_ssize_t position = 0;
    while (PyDict_Next(kwargs, &position, &key, &value)) {
      const LimitField* field = nullptr;
      for (const auto& f : limit_fields) {
        // Linear match over the table; the loop doesn't stop at a hit, which changes nothing since
        // the names differ.
        if (PyUnicode_Check(key) && PyUnicode_CompareWithASCIIString(key, f.name) == 0) field = &f;
      }
      if (!field) {
        // %S formats the key with str().
        PyErr_Format(PyExc_TypeError, "SafetyLimits() got an unexpected keyword argument '%S'", key);
        return nullptr;
      }
      // None leaves the default in place, matching the None defaults in the documented signature.
      if (value == Py_None) continue;
      unsigned long long converted = 0;
      // Errors are re-raised with the keyword's name: max_input_size=-1 gives OverflowError
      // "argument 'max_input_size': ...".
      if (!to_u64(value, field->name, converted)) return nullptr;
      limits.*(field->member) = converted;
    }
  }
  // Uses the type passed in, so a subclass (the type allows subclassing) gets instances of itself.
  return make_instance<LimitsObject>(reinterpret_cast<PyObject*>(type), limits);
}

PyObject* limits_get(PyObject* self, void* closure) {
  // The closure points at this attribute's row of limit_fields.
  const auto* field = static_cast<const LimitField*>(closure);
  return with_shared<LimitsObject>(
      self, [&](const SafetyLimits& l) { return PyLong_FromUnsignedLongLong(l.*(field->member)); });
}

int limits_set(PyObject* self, PyObject* value, void* closure) {
  const auto* field = static_cast<const LimitField*>(closure);
  if (!value) {
    // A null value means deletion, which is refused.
    PyErr_Format(PyExc_TypeError, "can't delete attribute '%s'", field->name);
    return -1;
  }
  // Convert first: conversion may run Python code (__index__), which must
  // not happen while the object is exclusively borrowed.
  unsigned long long converted = 0;
  if (!to_u64(value, field->name, converted)) return -1;
  auto* object = reinterpret_cast<LimitsObject*>(self);
  ExclusiveBorrow borrow(object->borrow);
  // Fails with RuntimeError while any reader holds a shared borrow.
  if (!borrow) return -1;
  object->value.*(field->member) = converted;
  return 0;
}

PyObject* limits_repr(PyObject* self) {
  return with_shared<LimitsObject>(self, [](const SafetyLimits& l) {
    std::string text = "SafetyLimits(";
    // Fields appear in table order with their current values.
    for (std::size_t i = 0; i < limit_field_count; ++i) {
      if (i) text += ", ";
      text += limit_fields[i].name;
      text += '=';
      text += std::to_string(l.*(limit_fields[i].member));
    }
    return to_str(text + ")");
  });
}

PyObject* limits_unlimited(PyObject*, PyObject*) {
  // Static method: both parameters are unused.
  PyObject* type = safety_limits_type();
  return type ? make_instance<LimitsObject>(type, SafetyLimits::unlimited()) : nullptr;
}

// Starts zeroed; limits_spec_with_getset fills the first twelve entries, and the last stays zero
// as the sentinel.
PyGetSetDef limits_getset[limit_field_count + 1] = {};
PyMethodDef limits_methods[] = {
    {"unlimited", limits_unlimited, METH_NOARGS | METH_STATIC,
     "unlimited()\n--\n\nDisable all configurable safety limits. Use only with trusted files."},
    {nullptr, nullptr, 0, nullptr},
};
PyType_Slot limits_slots[] = {
    {Py_tp_new, reinterpret_cast<void*>(limits_new)},
    {Py_tp_dealloc, reinterpret_cast<void*>(dealloc<LimitsObject>)},
    {Py_tp_repr, reinterpret_cast<void*>(limits_repr)},
    {Py_tp_getset, limits_getset},
    {Py_tp_methods, limits_methods},
    {Py_tp_doc,
     const_cast<char*>(
         "SafetyLimits(*, max_input_size=None, max_decoded_stream_size=None, max_total_decoded_content_size=None, "
         "max_form_invocations=None, max_object_count=None, max_reference_depth=None, max_xref_revisions=None, "
         "max_table_span=None, max_table_grid_rows=None, max_table_grid_columns=None, max_table_grid_cells=None, "
         "max_unicode_cmap_mappings=None)\n--\n\n")},
    {0, nullptr},
};
PyType_Spec limits_spec = {"_vellox.SafetyLimits", sizeof(LimitsObject), 0, Py_TPFLAGS_DEFAULT | Py_TPFLAGS_BASETYPE,
                           limits_slots};

// Exposes each default as a class attribute such as DEFAULT_MAX_INPUT_SIZE; any failure aborts
// type creation.
int add_limit_constants(PyObject* type) {
  for (const auto& f : limit_fields) {
    Ref value = Ref::steal(PyLong_FromUnsignedLongLong(f.default_value));
    if (!value || PyObject_SetAttrString(type, f.constant, value.get()) < 0) return -1;
  }
  return 0;
}

PyType_Spec& limits_spec_with_getset() {
  static std::once_flag once;
  // Filled once, before the spec first reaches PyType_FromSpec; the closures point into the
  // constexpr table and are only read through const pointers, so the const_cast never leads to a
  // write.
  std::call_once(once, [] {
    for (std::size_t i = 0; i < limit_field_count; ++i) {
      limits_getset[i] = PyGetSetDef{limit_fields[i].name, limits_get, limits_set, nullptr,
                                     const_cast<LimitField*>(&limit_fields[i])};
    }
  });
  return limits_spec;
}

// One cache per exposed type, each kept for the life of the process.
CachedType limits_type, object_id_type, failure_type, counts_type, check_counts_type, document_type, report_type;

}  // namespace

// The SafetyLimits type is built with its getters filled in and its DEFAULT_* constants added; if
// either step fails nothing is cached and the next call retries.
PyObject* safety_limits_type() { return limits_type.get(limits_spec_with_getset(), add_limit_constants); }
PyObject* pdf_object_id_type() { return object_id_type.get(object_id_spec); }
PyObject* validation_failure_type() { return failure_type.get(failure_spec); }
PyObject* validation_counts_type() { return counts_type.get(counts_spec); }
PyObject* validation_check_counts_type() { return check_counts_type.get(check_counts_spec); }
PyObject* pdf_document_type() { return document_type.get(document_spec); }
PyObject* validation_report_type() { return report_type.get(report_spec); }

bool is_safety_limits(PyObject* object) {
  // False when the type can't be built, with that error left pending.
  PyObject* type = safety_limits_type();
  return type && PyObject_TypeCheck(object, reinterpret_cast<PyTypeObject*>(type));
}

bool read_safety_limits(PyObject* object, SafetyLimits& out) {
  // The object must be a SafetyLimits instance, as is_safety_limits checks; this cast doesn't
  // check.
  auto* limits = reinterpret_cast<LimitsObject*>(object);
  SharedBorrow borrow(limits->borrow);
  if (!borrow) return false;
  // Copies the limits out under a shared borrow, so later attribute changes don't reach the copy;
  // false with RuntimeError while a writer holds the flag.
  out = limits->value;
  return true;
}

PyObject* wrap_report(ValidationReport report) {
  PyObject* type = validation_report_type();
  // The report is moved into the new instance.
  return type ? make_instance<ReportObject>(type, std::move(report)) : nullptr;
}

}  // namespace vellox::python
