#pragma once
// The Python classes: SafetyLimits (constructible, mutable) and the six
// read-only views of a finished run.

#include "vellox_python/binding.hpp"
#include "vellox_validation/core/limits.hpp"
#include "vellox_validation/validation/report.hpp"

namespace vellox::python {

// The class objects, created once per process (module exec forces it).
// Each returns a borrowed reference, or null with an exception set.
PyObject* safety_limits_type();
PyObject* pdf_object_id_type();
PyObject* validation_failure_type();
PyObject* validation_counts_type();
PyObject* validation_check_counts_type();
PyObject* pdf_document_type();
PyObject* validation_report_type();

// True when `object` is a SafetyLimits (or subclass) instance.
bool is_safety_limits(PyObject* object);
// Copies the limits under a shared borrow; false with the borrow error set.
bool read_safety_limits(PyObject* object, SafetyLimits& out);

// A new ValidationReport object owning `report`.
PyObject* wrap_report(ValidationReport report);

}  // namespace vellox::python
