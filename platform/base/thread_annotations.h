#pragma once
// Clang's thread-safety analysis: which lock guards which state, and which functions need a lock
// held or not held. Checked by the clang build with -Wthread-safety; other compilers ignore them.
#if defined(__clang__)
#define TOMELET_THREAD_ANNOTATION(x) __attribute__((x))
#else
#define TOMELET_THREAD_ANNOTATION(x)
#endif

#define CAPABILITY(x) TOMELET_THREAD_ANNOTATION(capability(x))
#define SCOPED_CAPABILITY TOMELET_THREAD_ANNOTATION(scoped_lockable)
#define GUARDED_BY(x) TOMELET_THREAD_ANNOTATION(guarded_by(x))
#define PT_GUARDED_BY(x) TOMELET_THREAD_ANNOTATION(pt_guarded_by(x))
#define ACQUIRE(...) TOMELET_THREAD_ANNOTATION(acquire_capability(__VA_ARGS__))
#define RELEASE(...) TOMELET_THREAD_ANNOTATION(release_capability(__VA_ARGS__))
#define TRY_ACQUIRE(...) TOMELET_THREAD_ANNOTATION(try_acquire_capability(__VA_ARGS__))
#define REQUIRES(...) TOMELET_THREAD_ANNOTATION(requires_capability(__VA_ARGS__))
#define EXCLUDES(...) TOMELET_THREAD_ANNOTATION(locks_excluded(__VA_ARGS__))
#define ASSERT_CAPABILITY(x) TOMELET_THREAD_ANNOTATION(assert_capability(x))
#define RETURN_CAPABILITY(x) TOMELET_THREAD_ANNOTATION(lock_returned(x))
#define NO_THREAD_SAFETY_ANALYSIS TOMELET_THREAD_ANNOTATION(no_thread_safety_analysis)
