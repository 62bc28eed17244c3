self.workerLibrary = { twice: (value) => value * 2 };
