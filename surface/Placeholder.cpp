// Placeholder until the first surface source arrives.
