// Placeholder until the first graphics source arrives.
