// Placeholder until the platform substitute lands.
