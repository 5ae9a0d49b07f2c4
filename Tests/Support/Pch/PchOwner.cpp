// Owns the precompiled header every test program reuses.
